#include "config/proxy_setting.h"

#include <gtest/gtest.h>

#include <map>

#include "config/site_import.h"
#include "config/site_line.h"
#include "config/site_list_store.h"
#include "settings_fixture.h"

namespace oz::config {
namespace {

TEST(ProxySetting, AddressesAreReadOrRefusedWithTheirReason) {
    struct Row {
        const char* text;
        const char* transport;  // empty: refused
        const char* hostPort;
        const char* user;
        const char* password;
        const char* problem;  // what the refusal says after "代理服务器格式不对："
    };
    const Row rows[] = {
        {"http://127.0.0.2:8888", "http://127.0.0.2:8888", "127.0.0.2:8888", "", "", ""},
        {"HTTPS://proxy.example:443/", "https://proxy.example:443", "proxy.example:443", "", "", ""},
        {"socks5://u:p%40ss@127.0.0.3:1080", "socks5h://127.0.0.3:1080", "127.0.0.3:1080", "u", "p@ss", ""},
        {"socks5h://u:a:b@[::1]:1080", "socks5h://[::1]:1080", "[::1]:1080", "u", "a:b", ""},
        {"10.0.0.1:3128", "http://10.0.0.1:3128", "10.0.0.1:3128", "", "", ""},
        {"http://u:p@w@h:1", "http://h:1", "h:1", "u", "p@w", ""},
        {"ftp://h:21", "", "", "", "", "不支持的协议“ftp”"},
        {"http://h", "", "", "", "", "缺少端口"},
        {"http://h:0", "", "", "", "", "端口应为 1–65535 的数字"},
        {"http://h:65536", "", "", "", "", "端口应为 1–65535 的数字"},
        {"http://h:80/path", "", "", "", "", "代理地址不能带路径"},
        {"http://:80", "", "", "", "", "缺少主机"},
        {"http://h h:80", "", "", "", "", "主机名含有不允许的字符"},
        {"http://:secret@h:80", "", "", "", "", "“@”前缺少用户名"},
        {"http://u:%4@h:80", "", "", "", "", "用户名或密码中的 % 编码不完整"},
        {"socks5://[::1:1080", "", "", "", "", "IPv6 地址缺少“]”"},
    };
    for (const Row& row : rows) {
        const ProxyParse parsed = parseProxyAddress(row.text);
        if (*row.transport == '\0') {
            EXPECT_FALSE(parsed.address) << row.text;
            EXPECT_TRUE(parsed.problem.starts_with("代理服务器格式不对：" + std::string(row.problem)))
                << row.text << " " << parsed.problem;
            EXPECT_EQ(parsed.problem.find("secret"), std::string::npos);
            EXPECT_EQ(proxySettingProblem(row.text), parsed.problem);
            continue;
        }
        ASSERT_TRUE(parsed.address) << row.text << " " << parsed.problem;
        EXPECT_EQ(parsed.address->transportUrl(), row.transport);
        EXPECT_EQ(parsed.address->hostPort(), row.hostPort);
        EXPECT_EQ(parsed.address->user, row.user);
        EXPECT_EQ(parsed.address->password, row.password);
    }
    EXPECT_EQ(proxySettingProblem(""), "");
    EXPECT_EQ(proxySettingProblem("IE"), "");
}

TEST(ProxySetting, ThePasswordIsHiddenWhenShown) {
    EXPECT_EQ(maskedProxySetting("socks5://me:s3cr@t@127.0.0.3:1080"), "socks5://me:******@127.0.0.3:1080");
    EXPECT_EQ(maskedProxySetting("http://me@h:1"), "http://me@h:1");
    EXPECT_EQ(maskedProxySetting("http://h:1"), "http://h:1");
    EXPECT_EQ(maskedProxySetting("u:pw@h:1"), "u:******@h:1");
}

class ProxyStore : public testing::SettingsFixture {};

// A record without its own key takes 默认代理服务器; an empty key is direct and stays a key. A site
// that moves into a section whose record had a proxy does not inherit it.
TEST_F(ProxyStore, AnAbsentKeyStaysAbsentAndAnEmptyOneStaysEmpty) {
    openWith("[基本配置]\r\n默认代理服务器=http://127.0.0.2:8888\r\n");
    RunOptions options = loadRunOptions(m_file);
    EXPECT_EQ(options.defaultProxy, "http://127.0.0.2:8888");
    SiteList list;
    for (auto proxy : {std::optional<std::string>("socks5://u:p@h:1"), std::optional<std::string>(""),
                       std::optional<std::string>()}) {
        SiteConfig site = initialSiteConfig();
        site.domain = "a" + std::to_string(list.size()) + ".com";
        site.proxy = proxy;
        list.sites.push_back(site);
    }
    ASSERT_TRUE(globalSave(m_file, options, list));
    SiteList loaded;
    loadSiteList(m_file, loaded);
    ASSERT_EQ(loaded.size(), 3);
    EXPECT_EQ(loaded.sites[0].proxy, std::optional<std::string>("socks5://u:p@h:1"));
    EXPECT_EQ(loaded.sites[1].proxy, std::optional<std::string>(""));
    EXPECT_EQ(loaded.sites[2].proxy, std::nullopt);
    EXPECT_EQ(effectiveProxy(loaded.sites[2].proxy, options.defaultProxy), "http://127.0.0.2:8888");
    EXPECT_EQ(effectiveProxy(loaded.sites[1].proxy, options.defaultProxy), "");

    list.sites.erase(list.sites.begin(), list.sites.begin() + 2);  // the third moves into section 1
    ASSERT_TRUE(saveSiteList(m_file, list));
    SiteList after;
    loadSiteList(m_file, after);
    EXPECT_EQ(after.sites[0].proxy, std::nullopt);
    EXPECT_EQ(m_file.text().find("socks5"), std::string::npos);
}

// The import line: the proxy is the sixteenth field, a quoted field may hold "|" and "" is an
// empty value rather than one left to the window, and 键=值 fields set any key.
TEST(ProxyImportLine, QuotedFieldsAndKeyedFieldsCarryEveryValue) {
    const SiteConfig window = initialSiteConfig();
    struct Row {
        std::string line;
        std::string fileFilter;
        std::optional<std::string> proxy;
        std::string keywords;
        std::string problem;
    };
    // "a.com|u|p" with the given fields (by their index) and 键=值 fields after the sixteenth.
    auto line = [](std::map<int, std::string> fields, const std::string& keyed = {}) {
        std::string text = "a.com|u|p";
        for (int i = 3; i < kSiteLineFieldCount; ++i) text += "|" + fields[i];
        return keyed.empty() ? text : text + "|" + keyed;
    };
    const Row rows[] = {
        {"a.com|u|p", window.fileFilter, std::nullopt, "", ""},
        {line({{7, "\"*.txt|*.htm\""}, {15, "socks5://127.0.0.3:1080"}}), "*.txt|*.htm",
         "socks5://127.0.0.3:1080", "", ""},
        {line({{7, "\"a\"\"b|c\""}, {15, "\"\""}}), "a\"b|c", "", "", ""},
        {line({}, "关键词数据=甲"), window.fileFilter, std::nullopt, "甲", ""},
        {line({}, "\"关键词数据=x|y\""), window.fileFilter, std::nullopt, "x|y", ""},
        {line({}, "没有=1"), window.fileFilter, std::nullopt, "", "没有这个设置项：没有"},
        {line({}, "头条=也许"), window.fileFilter, std::nullopt, "", "头条 的值应为 真 或 假"},
        {line({{15, "http://h"}}), window.fileFilter, "http://h", "", "代理服务器格式不对：缺少端口"},
    };
    for (const Row& row : rows) {
        SiteList list;
        const BulkImportResult result = bulkImportSites(list, row.line, window);
        if (!row.problem.empty()) {
            ASSERT_EQ(result.failureReasons.size(), 1u) << row.line;
            EXPECT_TRUE(result.failureReasons[0].starts_with(row.problem)) << result.failureReasons[0];
            continue;
        }
        ASSERT_EQ(list.size(), 1) << row.line;
        EXPECT_EQ(list.sites[0].fileFilter, row.fileFilter) << row.line;
        EXPECT_EQ(list.sites[0].proxy, row.proxy) << row.line;
        EXPECT_EQ(list.sites[0].keywordList, row.keywords) << row.line;
    }
    // A password that begins with a quote but is not a quoted field is taken as it stands.
    EXPECT_EQ(splitSiteLine("a.com|u|\"pw|0")[2], "\"pw");
    for (const std::string value : {"plain", "", "a|b", "\"q\"", "\"", "x\"y"}) {
        EXPECT_EQ(splitSiteLine("a|" + siteLineField(value) + "|c")[1], value) << value;
    }
}

TEST(ProxyImportLine, FailedLinesShowNoPassword) {
    std::string line = "a.com|u|pw1";
    for (int i = 3; i < kSiteLineFieldCount - 1; ++i) line += "|";
    line += "|socks5://me:Zx81q@h|密码=Zx82q";
    SiteList list;
    const BulkImportResult result = bulkImportSites(list, line, initialSiteConfig());
    const std::string shown = bulkImportFailures(result, "\n");
    EXPECT_NE(shown.find("socks5://me:******@h"), std::string::npos) << shown;
    for (const char* secret : {"pw1", "Zx81q", "Zx82q"})
        EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
}

}  // namespace
}  // namespace oz::config
