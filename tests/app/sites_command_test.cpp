#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "command_fixture.h"
#include "config/settings_file.h"
#include "testing/standin_server.h"
#include "text/charset.h"

namespace oz::app {
namespace {

namespace fs = std::filesystem;

class SitesCommand : public test::CommandFixture {
   protected:
    int run(std::vector<std::string> args) { return runIn(m_data, std::move(args)); }

    const fs::path m_data = m_dir / "data";  // not there yet: the commands create it
};

TEST_F(SitesCommand, ImportsGbkAndUtf8FilesAndListsTheSites) {
    fs::path gbkFile =
        m_dir.write("gbk.txt", text::utf8ToGbk("www.廬山.com|管理员|secret1\r\nb.com|u|secret2|1\r\n"));
    ASSERT_EQ(run({"sites", "import", gbkFile.string()}), 0) << m_err.str();
    EXPECT_EQ(m_out.str(), "导入完成：导入了 2 个站点，现在总共有 2 个站点\n");

    fs::path utf8File = m_dir.write("utf8.txt",
                                    "\xEF\xBB\xBF"
                                    "c.com|编辑|secret3\nb.com|u|other-secret\n");
    ASSERT_EQ(run({"sites", "import", utf8File.string()}), 0) << m_err.str();
    EXPECT_EQ(m_out.str(),
              "导入完成：导入了 1 个站点，现在总共有 3 个站点\n"
              "这是导入失败的站点信息：\n"
              "b.com|u|******（网站列表中已存在相同的‘域名(用户名)’：b.com(u)）\n");

    ASSERT_EQ(run({"sites"}), 0) << m_err.str();
    EXPECT_EQ(m_out.str(), "1 [x] www.廬山.com(管理员)\n2 [x] b.com(u)\n3 [x] c.com(编辑)\n");
    EXPECT_EQ(m_out.str().find("secret"), std::string::npos);
}

// sites set / enable / disable change one record with the window's checks; the list shows each
// site's own proxy without its password.
TEST_F(SitesCommand, SetEnableAndDisableCheckLikeTheWindow) {
    fs::path file = m_dir.write("list.txt", "a.com|u|p\r\nb.com|u|p\r\n");
    ASSERT_EQ(run({"sites", "import", file.string()}), 0) << m_err.str();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // the start of what stderr says
    };
    const std::vector<Case> cases = {
        {{"sites", "set", "1", "代理服务器", "socks5://me:Yk3secret@127.0.0.3:1080"}, 0, ""},
        {{"sites", "set", "2", "代理服务器", "socks5://me:Yk3secret@127.0.0.3"},
         1,
         "代理服务器格式不对：缺少端口"},
        {{"sites", "set", "2", "代理服务器", ""}, 0, ""},
        {{"sites", "set", "2", "域名", "a.com"}, 1, "网站列表中已存在相同的‘域名(用户名)’：a.com(u)"},
        {{"sites", "set", "2", "密码", ""}, 1, "密码不能为空！"},
        {{"sites", "set", "2", "编码", "7"}, 1, "编码只能是 0（UTF-8）或 1（GBK）！"},
        {{"sites", "set", "2", "头条", "是"}, 1, "头条 的值应为 真 或 假"},
        {{"sites", "set", "2", "文件过滤", "*.txt|*.htm"}, 0, ""},
        {{"sites", "set", "2", "不存在", "1"}, 1, "没有这个设置项：不存在"},
        {{"sites", "set", "2", "启用", "假"}, 1, "启用请用 sites enable N"},
        {{"sites", "set", "3", "头条", "真"}, 1, "站点 3 不存在"},
        {{"sites", "disable", "2"}, 0, ""},
        {{"sites", "enable", "x"}, 2, "站点序号无效：x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), c.status) << c.args[2] << " " << c.args.back();
        EXPECT_TRUE(m_err.str().starts_with(c.err)) << m_err.str();
        EXPECT_EQ(m_err.str().find("Yk3secret"), std::string::npos);
    }
    ASSERT_EQ(run({"sites"}), 0) << m_err.str();
    EXPECT_EQ(m_out.str(),
              "1 [x] a.com(u) 代理：socks5://me:******@127.0.0.3:1080\n2 [ ] b.com(u) 代理：直接连接\n");
    config::SettingsFile settings;
    ASSERT_TRUE(settings.open(m_data / "Orvane·Zentrel.ini", config::SettingsFile::Mode::ReadOnly));
    settings.setSection("站点序号_2");
    EXPECT_EQ(settings.readText("文件过滤"), "*.txt|*.htm");
}

TEST_F(SitesCommand, ImportedSitesTakeTheInitialWindowValues) {
    fs::path file = m_dir.write("list.txt", "a.com|u|p||/cms/|D:\\articles|||7\r\n");
    ASSERT_EQ(run({"sites", "import", file.string()}), 0) << m_err.str();
    config::SettingsFile settings;
    ASSERT_TRUE(settings.open(m_data / "Orvane·Zentrel.ini", config::SettingsFile::Mode::ReadOnly));
    settings.setSection("站点序号_1");
    EXPECT_EQ(settings.readText("目录"), "cms");
    EXPECT_EQ(settings.readText("文章目录"), "D:\\articles");
    EXPECT_EQ(settings.readNumber("更新数量"), 7);
    EXPECT_EQ(settings.readText("文件过滤"), "*.txt");
    EXPECT_EQ(settings.readText("更新间隔1"), "0.01");
    EXPECT_EQ(settings.readText("作者数据"), "佚名");
    EXPECT_TRUE(settings.readBool("启用"));
    settings.setSection("站点配置");
    EXPECT_EQ(settings.readNumber("站点数"), 1);
}

// Regression: "sites import --help" was refused as a wrong call, with the short usage on stderr.
TEST_F(SitesCommand, HelpOnEveryCommandPrintsItsUsageAndTouchesNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"sites", "import", "--help"},
         "文章首行当标题|加网页段落标签|使用HTTPS发布|代理服务器|设置项=值|…\nwww.example.com|admin|"},
        {{"sites", "-h"}, "sites import FILE"},
        {{"preview", "--help"}, "preview --site N FILE..."},
        {{"categories", "--site", "1", "--help"}, "categories --site N"},
        {{"run", "--help"}, "--fast-listing"},
        {{"schedule", "--help"}, "--allow-poweroff"},
        {{"-h"}, "-h, --help"},
        {{"--version"}, "License GPLv3+"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), 0) << c.args[0];
        EXPECT_NE(m_out.str().find(c.expected), std::string::npos) << m_out.str();
        EXPECT_EQ(m_err.str(), "");
    }
    EXPECT_FALSE(fs::exists(m_data));
    // The example line names a folder of this system, not the window's Windows folder.
    ASSERT_EQ(run({"sites", "--help"}), 0);
    EXPECT_EQ(m_out.str().find("D:\\"), std::string::npos) << m_out.str();
    EXPECT_NE(m_out.str().find("|/home/me/"), std::string::npos) << m_out.str();
}

TEST_F(SitesCommand, ShowsUncheckedSites) {
    fs::create_directories(m_data);
    std::ofstream(m_data / "Orvane·Zentrel.ini", std::ios::binary) << text::utf8ToGbk(
        "[站点配置]\r\n站点数=1\r\n[站点序号_1]\r\n启用=假\r\n域名=x.com\r\n用户=u\r\n密码=p");
    ASSERT_EQ(run({"sites"}), 0);
    EXPECT_EQ(m_out.str(), "1 [ ] x.com(u)\n");

    // Regression: without sites it printed nothing at all.
    std::ofstream(m_data / "Orvane·Zentrel.ini", std::ios::binary) << "[站点配置]\r\n";
    ASSERT_EQ(run({"sites"}), 0);
    EXPECT_NE(m_out.str().find("没有站点"), std::string::npos) << m_out.str();
}

TEST_F(SitesCommand, MissingListFileIsAnError) {
    EXPECT_NE(run({"sites", "import", (m_dir / "nope.txt").string()}), 0);
    EXPECT_NE(m_err.str().find("nope.txt"), std::string::npos);
    EXPECT_NE(run({"sites", "import"}), 0);
}

TEST_F(SitesCommand, LockedSettingsFileIsAnError) {
    fs::create_directories(m_data);
    config::SettingsFile holder;
    ASSERT_TRUE(holder.open(m_data / "Orvane·Zentrel.ini"));
    fs::path file = m_dir.write("list.txt", "a.com|u|p");
    EXPECT_NE(run({"sites", "import", file.string()}), 0);
    EXPECT_NE(m_err.str().find("正被另一个程序使用"), std::string::npos) << m_err.str();
    holder.close();
    EXPECT_EQ(run({"sites", "import", file.string()}), 0) << m_err.str();
}

TEST_F(SitesCommand, UnreadableSettingsFileIsAnError) {
    fs::create_directories(m_data / "Orvane·Zentrel.ini");
    EXPECT_NE(run({"sites"}), 0);
    EXPECT_FALSE(m_err.str().empty());
}

TEST_F(SitesCommand, ImportReadsAndChecksEachSitesCategoriesAndKeepsAFailedOnesTreeEmpty) {
    oz::testing::StandinServer server;
    ASSERT_TRUE(server.addSite({}));
    ASSERT_TRUE(server.start());
    fs::path file = m_dir.write("list.txt", server.siteDomain("s1") + "|admin|admin\r\n" +
                                                server.siteDomain("s1") + "|other|wrong\r\n");
    ASSERT_EQ(run({"sites", "import", file.string(), "--read-categories", "--check-all", "--delay", "0"}), 0)
        << m_err.str();
    EXPECT_EQ(run({"sites", "import", file.string(), "--check-all"}), 2);
    config::SettingsFile settings;
    ASSERT_TRUE(settings.open(m_data / "Orvane·Zentrel.ini", config::SettingsFile::Mode::ReadOnly));
    settings.setSection("站点序号_1");
    EXPECT_EQ(settings.readText("栏目ID"), "1,3,2");
    EXPECT_EQ(settings.readText("文章目录"), "");
    settings.setSection("站点序号_2");
    EXPECT_EQ(settings.readText("栏目ID"), "");
}

}  // namespace
}  // namespace oz::app
