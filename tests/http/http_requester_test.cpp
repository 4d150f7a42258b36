#include "http/http_requester.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "test_servers.h"
#include "tests/support/temp_folder.h"
#include "text/charset.h"

namespace oz::http {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kChinese = "发布成功，中文";

PageRequest get(int profile, const std::string& url) {
    PageRequest request;
    request.accessMethod = profile;
    request.url = url;
    return request;
}

long msSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// ---- Exact lines on the wire ----

class WireLines : public ::testing::Test {
   protected:
    std::string host() const { return "Host: 127.0.0.1:" + std::to_string(m_raw.port()); }
    RawCaptureServer m_raw;
    HttpRequester m_requester;
};

TEST_F(WireLines, Profile1GetCarriesFormTypeAndOwnUrlAsReferer) {
    PageRequest request = get(kProfile1, m_raw.url("/a/b.php?x=1#part"));
    const PageAnswer answer = m_requester.pageRequest(request);
    ASSERT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(answer.text, "ok");
    const std::vector<std::string> expected = {
        "GET /a/b.php?x=1 HTTP/1.1",
        host(),
        "Referer: http://" + m_raw.url("/a/b.php?x=1"),
        "Content-Type: application/x-www-form-urlencoded",
        "User-Agent: " + std::string(kDefaultUserAgent),
    };
    EXPECT_EQ(m_raw.lastLines(), expected);
}

TEST_F(WireLines, Profile0GetCarriesBrowserAcceptAndLanguage) {
    PageRequest request = get(kProfile0, m_raw.url("/p"));
    request.referer = "http://example.com/from";
    ASSERT_TRUE(m_requester.pageRequest(request).ok);
    const std::vector<std::string> expected = {
        "GET /p HTTP/1.1",
        host(),
        "Referer: http://example.com/from",
        "User-Agent: " + std::string(kDefaultUserAgent),
        "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, "
        "application/x-shockwave-flash, "
        "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*",
        "Accept-Language: zh-cn",
    };
    EXPECT_EQ(m_raw.lastLines(), expected);
}

TEST_F(WireLines, Profile0PostAddsFormTypeAndLength) {
    PageRequest request = get(kProfile0, m_raw.url("/post"));
    request.postText = "a=1&b=2";
    request.userAgent = "UA/1";
    request.extraHeaders = "RefererNo";
    ASSERT_TRUE(m_requester.pageRequest(request).ok);
    const std::vector<std::string> expected = {
        "POST /post HTTP/1.1",
        host(),
        "User-Agent: UA/1",
        "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, "
        "application/x-shockwave-flash, "
        "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*",
        "Accept-Language: zh-cn",
        "Content-Type: application/x-www-form-urlencoded",
        "Content-Length: 7",
    };
    EXPECT_EQ(m_raw.lastLines(), expected);
}

TEST_F(WireLines, Profile1EmptyCookieHeaderForMinusOne) {
    PageRequest request = get(kProfile1, m_raw.url("/c"));
    request.cookies = "-1";
    request.extraHeaders = "X-One: 1\r\nbroken line\r\n: novalue\r\nUser-Agent: Mine";
    ASSERT_TRUE(m_requester.pageRequest(request).ok);
    const std::vector<std::string> lines = m_raw.lastLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Cookie: "), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "X-One: 1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "User-Agent: Mine"), lines.end());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("User-Agent"); }),
              1);
}

// ---- Behaviour against a live server ----

class Requester : public ::testing::Test {
   protected:
    void SetUp() override {
        auto& s = m_server.server();
        s.Get("/echo",
              [](const httplib::Request&, httplib::Response& res) { res.set_content("echo", "text/plain"); });
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("posted:" + req.body, "text/plain");
        });
        s.Get("/login", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "sid=abc; path=/");
            res.set_content("登录", "text/plain");
        });
        s.Get("/cookie", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        });
        s.Get("/redirect", [this](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "hop=1; path=/");
            res.set_redirect(m_server.url("/cookie"));
        });
        s.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            m_server.hang(5s);
            res.set_content("late", "text/plain");
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            m_server.hang(600ms);
            res.set_content("slow", "text/plain");
        });
        s.Get("/utf8-header", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kChinese, "text/html; charset=utf-8");
        });
        s.Get("/gbk-meta", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<head><meta charset=gb2312></head>" + text::utf8ToGbk(kChinese), "text/html");
        });
        s.Get("/utf8-meta", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<head><meta charset=\"utf-8\"></head>" + kChinese, "text/html");
        });
        s.Get("/gzip", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(gzipBytes(kChinese), "text/html; charset=utf-8");
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(5000, 'x'), "text/plain");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        s.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("proxied:" + req.target, "text/plain");
        });
        m_server.start();
    }

    std::string fetch(HttpRequester& requester, int profile, const std::string& path) {
        PageRequest request = get(profile, m_server.url(path));
        return requester.pageRequest(request).text;
    }

    TestServer m_server;
    HttpRequester m_requester;
};

TEST_F(Requester, PostSendsTheBodyAndExposesStatusAndAnswer) {
    for (int profile : {kProfile0, kProfile1}) {
        PageRequest request = get(profile, m_server.url("/echo"));
        request.postText = "title=%D6%D0";
        const PageAnswer answer = m_requester.pageRequest(request);
        EXPECT_EQ(answer.text, "posted:title=%D6%D0");
        EXPECT_EQ(answer.status, 200);
        EXPECT_TRUE(answer.headers.starts_with("HTTP/1.1 200"));
    }
    PageRequest missing = get(kProfile1, m_server.url("/missing"));
    const PageAnswer answer = m_requester.pageRequest(missing);
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.text, "not here");
}

// Regression: profile 0 used to send a GET without its body when only bytes were given.
TEST_F(Requester, ByteBodyAloneStillPosts) {
    for (int profile : {kProfile0, kProfile1}) {
        PageRequest request = get(profile, m_server.url("/echo"));
        request.postBytes = std::string("a=\xD6\xD0", 4);
        EXPECT_EQ(m_requester.pageRequest(request).body, std::string("posted:a=\xD6\xD0", 11));
    }
}

TEST_F(Requester, Profile1KeepsCookiesPerRequesterUntilReset) {
    fetch(m_requester, kProfile1, "/login");
    EXPECT_EQ(fetch(m_requester, kProfile1, "/cookie"), "sid=abc");
    ASSERT_EQ(m_requester.cookies().size(), 1u);
    EXPECT_EQ(m_requester.cookies()[0].name, "sid");

    HttpRequester other;
    EXPECT_EQ(fetch(other, kProfile1, "/cookie"), "");

    m_requester.reset();
    EXPECT_EQ(fetch(m_requester, kProfile1, "/cookie"), "");
    EXPECT_TRUE(m_requester.cookies().empty());
}

TEST_F(Requester, Profile1CookieStoreIsKeptAndSentWithOwnCookies) {
    PageRequest login = get(kProfile1, m_server.url("/login"));
    login.keepCookies = true;
    m_requester.pageRequest(login);
    EXPECT_EQ(m_requester.cookieStore(), "sid=abc; path=/");

    PageRequest next = get(kProfile1, m_server.url("/cookie"));
    const PageAnswer answer = m_requester.pageRequest(next);
    EXPECT_EQ(next.cookies, "sid=abc; path=/");  // written back to the caller
    EXPECT_EQ(answer.text, "sid=abc; sid=abc; path=/");

    PageRequest explicitCookie = get(kProfile1, m_server.url("/cookie"));
    explicitCookie.cookies = "k=v";
    EXPECT_EQ(m_requester.pageRequest(explicitCookie).text, "sid=abc; k=v");
}

// Regression: profile 0 kept one cookie store for the whole process, so a requester that never
// logged in sent another site's session.
TEST_F(Requester, Profile0CookiesStayInTheirRequester) {
    fetch(m_requester, kProfile0, "/login");
    EXPECT_EQ(fetch(m_requester, kProfile0, "/cookie"), "sid=abc");
    ASSERT_EQ(m_requester.cookies(kProfile0).size(), 1u);
    EXPECT_EQ(fetch(m_requester, kProfile1, "/cookie"), "");  // profile 1 keeps its own
    HttpRequester other;
    EXPECT_EQ(fetch(other, kProfile0, "/cookie"), "");

    // A cookie text of the caller replaces the store for the request; what the answer sets is kept.
    PageRequest request = get(kProfile0, m_server.url("/login"));
    request.cookies = "mine=1";
    other.pageRequest(request);
    PageRequest check = get(kProfile0, m_server.url("/cookie"));
    check.cookies = "only=this";
    EXPECT_EQ(other.pageRequest(check).text, "only=this");
    EXPECT_EQ(fetch(other, kProfile0, "/cookie"), "sid=abc");

    m_requester.reset();
    EXPECT_EQ(fetch(m_requester, kProfile0, "/cookie"), "");
}

TEST_F(Requester, RedirectsAreFollowedWithTheirCookies) {
    for (int profile : {kProfile0, kProfile1}) {
        HttpRequester requester;
        PageRequest request = get(profile, m_server.url("/redirect"));
        const PageAnswer answer = requester.pageRequest(request);
        EXPECT_EQ(answer.text, "hop=1");
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.finalUrl, m_server.url("/cookie"));
        EXPECT_NE(answer.allHeaders.find("Location: "), std::string::npos);
        EXPECT_EQ(answer.headers.find("Location: "), std::string::npos);
    }
}

TEST_F(Requester, ConnectionIsKeptAlive) {
    fetch(m_requester, kProfile1, "/echo");
    fetch(m_requester, kProfile1, "/echo");
    fetch(m_requester, kProfile0, "/echo");
    const auto seen = m_server.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].remotePort, seen[1].remotePort);
    EXPECT_EQ(seen[1].remotePort, seen[2].remotePort);
}

TEST_F(Requester, TimeOutGivesEmptyText) {
    struct Case {
        int profile;
        double seconds;
    };
    for (const Case c : {Case{kProfile1, 1.0}, Case{kProfile0, 0.3}}) {
        PageRequest request = get(c.profile, m_server.url("/hang"));
        request.timeoutSeconds = c.seconds;
        const auto start = Clock::now();
        const PageAnswer answer = m_requester.pageRequest(request);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.error, "timed out");
        EXPECT_TRUE(answer.text.empty());
        EXPECT_LT(msSince(start), static_cast<long>(c.seconds * 1000) + 1500);
    }
}

TEST_F(Requester, StopFlagAbortsAHangingRequestAtOnce) {
    std::atomic<bool> runStop{false};
    std::atomic<bool> siteStop{false};
    m_requester.setStopFlags(&runStop, &siteStop);
    auto pending = std::async(std::launch::async, [&] {
        PageRequest request = get(kProfile1, m_server.url("/hang"));
        return m_requester.pageRequest(request);
    });
    std::this_thread::sleep_for(300ms);
    const auto start = Clock::now();
    siteStop = true;
    const PageAnswer answer = pending.get();
    EXPECT_LT(msSince(start), 200);
    EXPECT_EQ(answer.error, "stopped");
    EXPECT_TRUE(answer.text.empty());

    // Later requests end before they start.
    const auto again = Clock::now();
    EXPECT_EQ(fetch(m_requester, kProfile0, "/echo"), "");
    EXPECT_LT(msSince(again), 50);
}

TEST_F(Requester, RequestersOfDifferentSitesRunInParallel) {
    const auto start = Clock::now();
    auto one = std::async(std::launch::async, [&] {
        HttpRequester requester;
        return fetch(requester, kProfile0, "/slow");
    });
    auto two = std::async(std::launch::async, [&] {
        HttpRequester requester;
        return fetch(requester, kProfile1, "/slow");
    });
    EXPECT_EQ(one.get(), "slow");
    EXPECT_EQ(two.get(), "slow");
    EXPECT_LT(msSince(start), 1100);  // one after the other takes 1200 ms
}

TEST_F(Requester, HeaderCharsetDecidesBeforeMeta) {
    PageRequest byHeader = get(kProfile1, m_server.url("/utf8-header"));
    EXPECT_EQ(m_requester.pageRequest(byHeader).text, kChinese);
    EXPECT_EQ(byHeader.answerDecoding, 2);

    for (int profile : {kProfile0, kProfile1}) {
        PageRequest byMeta = get(profile, m_server.url("/gbk-meta"));
        EXPECT_EQ(m_requester.pageRequest(byMeta).text, "<head><meta charset=gb2312></head>" + kChinese);
        EXPECT_EQ(byMeta.answerDecoding, 0);
        PageRequest utf8Meta = get(profile, m_server.url("/utf8-meta"));
        EXPECT_EQ(m_requester.pageRequest(utf8Meta).text, "<head><meta charset=\"utf-8\"></head>" + kChinese);
    }

    PageRequest forcedGbk = get(kProfile1, m_server.url("/utf8-header"));
    forcedGbk.answerDecoding = 1;
    EXPECT_EQ(m_requester.pageRequest(forcedGbk).text, text::gbkToUtf8(kChinese));

    PageRequest raw = get(kProfile1, m_server.url("/gbk-meta"));
    raw.answerDecoding = kDecodeNone;
    EXPECT_EQ(m_requester.pageRequest(raw).text,
              "<head><meta charset=gb2312></head>" + text::utf8ToGbk(kChinese));
}

TEST_F(Requester, GzipAnswersAreUnpacked) {
    for (int profile : {kProfile0, kProfile1}) {
        PageRequest request = get(profile, m_server.url("/gzip"));
        EXPECT_EQ(m_requester.pageRequest(request).text, kChinese);
    }
}

TEST_F(Requester, AnswersBeyondTheCapFail) {
    m_requester.setMaxAnswerBytes(1000);
    PageRequest request = get(kProfile1, m_server.url("/big"));
    const PageAnswer answer = m_requester.pageRequest(request);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, "answer too large");
    EXPECT_TRUE(answer.text.empty());
    EXPECT_TRUE(answer.body.empty());

    m_requester.setMaxAnswerBytes(kMaxAnswerBytes);
    EXPECT_EQ(fetch(m_requester, kProfile1, "/big").size(), 5000u);
}

TEST_F(Requester, ExplicitProxyCarriesTheRequest) {
    PageRequest request = get(kProfile1, "http://site.invalid/dede/login.php");
    request.proxy = "127.0.0.1:" + std::to_string(m_server.port());
    EXPECT_EQ(m_requester.pageRequest(request).text, "proxied:http://site.invalid/dede/login.php");
}

TEST_F(Requester, PasswordsStayOutOfErrors) {
    for (const char* proxy : {"http://user:s3cret@127.0.0.1:1", "http://user:s3cret@[bad:1"}) {
        PageRequest request = get(kProfile1, "http://site.invalid/");
        request.proxy = proxy;
        const PageAnswer answer = m_requester.pageRequest(request);
        EXPECT_FALSE(answer.ok);
        EXPECT_FALSE(answer.error.empty());
        EXPECT_EQ(answer.error.find("s3cret"), std::string::npos) << answer.error;
    }
}

TEST_F(Requester, UnreachableHostFailsWithEmptyText) {
    PageRequest request = get(kProfile0, "http://127.0.0.1:1/");
    const PageAnswer answer = m_requester.pageRequest(request);
    EXPECT_FALSE(answer.ok);
    EXPECT_TRUE(answer.text.empty());
    EXPECT_EQ(answer.status, 0);
}

// Regression: a failed request said only that it failed, never why.
TEST_F(Requester, FailuresNameTheirReason) {
    test::BlackHoleListener blackHole;
    PlainReplyServer plain;
    struct Case {
        std::string url;
        double timeoutSeconds;
        std::size_t maxBytes;
        Failure failure;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:1/", 0, kMaxAnswerBytes, Failure::Refused, "连接被拒绝"},
        {blackHole.url(), 0, kMaxAnswerBytes, Failure::ConnectTimedOut, "连接超时"},
        {m_server.url("/hang"), 1.0, kMaxAnswerBytes, Failure::TimedOut, "等待回应超时"},
        {m_server.url("/big"), 0, 1000, Failure::TooLarge, "回应过大"},
        {"https://127.0.0.1:" + std::to_string(plain.port()) + "/echo", 0, kMaxAnswerBytes, Failure::Tls,
         "TLS 连接失败：对方不是 HTTPS 服务，“使用 HTTPS 发布”是否应当取消？"},
    };
    for (int profile : {kProfile0, kProfile1}) {
        for (const Case& c : cases) {
            HttpRequester requester;
            requester.setMaxConnectMs(600);
            requester.setMaxAnswerBytes(c.maxBytes);
            PageRequest request = get(profile, c.url);
            request.timeoutSeconds = c.timeoutSeconds;
            const auto start = Clock::now();
            const PageAnswer answer = requester.pageRequest(request);
            EXPECT_EQ(answer.failure, c.failure) << c.url << " " << answer.error;
            EXPECT_EQ(failureReason(answer), c.reason);
            EXPECT_EQ(cannotConnect(answer.failure),
                      c.failure != Failure::TimedOut && c.failure != Failure::TooLarge);
            EXPECT_LT(msSince(start), 2500) << c.url;
        }
    }
    PageRequest fine = get(kProfile1, m_server.url("/echo"));
    EXPECT_EQ(failureReason(m_requester.pageRequest(fine)), "");
}

// ---- Redirects: followed only within the request's origin ----

// Regression: every request without sendOnce followed redirects wherever they pointed, so a 307 or
// 308 sent a login's body (the password) to another port, and from HTTPS down to HTTP.
TEST(RequesterRedirects, NothingFollowsARedirectToAnotherOrigin) {
    TestServer elsewhere;
    elsewhere.server().set_error_handler([](const httplib::Request&, httplib::Response& res) {
        res.status = 200;
        res.set_content("成功", "text/plain");
    });
    elsewhere.start();
    const std::string other = "127.0.0.1:" + std::to_string(elsewhere.port());
    auto toOther = [&](std::string text) {
        if (const std::size_t star = text.find('*'); star != std::string::npos) text.replace(star, 1, other);
        return text;
    };
    const test::TlsIdentity own({});
    struct Case {
        int status;
        bool https;
        std::string location;  // "*" stands for the other listener's host and port
        std::string outcome;   // the answer when followed, else the reason ("*" as above)
    };
    const Case cases[] = {
        {307, false, "http://*/dede/login.php", "请求被重定向到 http://*/dede/login.php"},
        {308, false, "http://*/dede/login.php", "请求被重定向到 http://*/dede/login.php"},
        {302, false, "http://*/dede/login.php", "请求被重定向到 http://*/dede/login.php"},
        {301, false, "//user:pw@*/x?pwd=1#f", "请求被重定向到 http://*/x"},
        {307, true, "http://*/dede/login.php", "请求被重定向到 http://*/dede/login.php"},
        {303, true, "HTTP://*/", "请求被重定向到 http://*/"},
        {307, false, "/echo", "posted:userid=admin&pwd=secret"},
        {302, false, "/echo", "echo"},
        {308, true, "/echo", "posted:userid=admin&pwd=secret"},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.status) + " " + c.location;
        TestServer site(c.https ? &own : nullptr);
        site.server().Post("/login", [&](const httplib::Request&, httplib::Response& res) {
            res.status = c.status;
            res.set_header("Location", toOther(c.location));
        });
        site.server().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("posted:" + req.body, "text/plain");
        });
        site.server().Get("/echo", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("echo", "text/plain");
        });
        site.start();
        for (int profile : {kProfile0, kProfile1}) {
            HttpRequester requester;
            PageRequest request = get(profile, site.url("/login"));
            request.postText = "userid=admin&pwd=secret";
            request.cookies = "PHPSESSID=abc";
            request.pinnedPublicKey = c.https ? own.pin() : "";
            const PageAnswer answer = requester.pageRequest(request);
            EXPECT_EQ(answer.ok ? answer.text : failureReason(answer), toOther(c.outcome)) << label;
        }
        EXPECT_TRUE(elsewhere.seen().empty()) << label;
    }
}

// A page of a hostile site may name any address: what lies outside the site is not requested.
TEST(RequesterRedirects, AUrlOutsideTheSitesOriginIsNotRequested) {
    TestServer elsewhere;
    elsewhere.server().Get(
        "/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    elsewhere.start();
    HttpRequester requester;
    PageRequest request = get(kProfile1, elsewhere.url("/x?k=1"));
    request.siteOrigin = "http://127.0.0.1";
    const PageAnswer refused = requester.pageRequest(request);
    EXPECT_EQ(failureReason(refused), "站点之外的地址，没有请求：" + elsewhere.url("/x"));
    EXPECT_TRUE(elsewhere.seen().empty());
    request.siteOrigin = "HTTP://127.0.0.1:" + std::to_string(elsewhere.port());
    EXPECT_EQ(requester.pageRequest(request).text, "x");
}

// ---- TLS: why a certificate is refused; a site's own certificate trusted by its key ----

// Regression: every refused certificate gave only "TLS 连接失败", and a site's own certificate could
// not be trusted without trusting any certificate.
TEST(RequesterTls, RefusalsSayWhyAndAPinnedKeyTrustsOneSitesOwnCertificate) {
    test::TempFolder folder;
    const test::TlsIdentity authority({.name = "Orvane test authority", .authority = true});
    const test::TlsIdentity stranger({.name = "Another authority", .authority = true});
    ASSERT_TRUE(authority.writePem(folder / "authority.pem"));
    enum class Pin { None, Own, Stranger, KeyFile, Malformed, NoFile };
    struct Case {
        const char* what;
        test::TlsIdentity::Options cert;
        Pin pin;
        std::string reason;  // after "TLS 连接失败："; empty: the answer arrives
    };
    const Case cases[] = {
        {"trusted", {.issuer = &authority}, Pin::None, ""},
        {"self-signed", {}, Pin::None, "证书是自签名的，签发者不受信任"},
        {"unknown authority", {.issuer = &stranger}, Pin::None, "证书的签发者不受信任"},
        {"expired", {.validFromDays = -30, .validToDays = -1, .issuer = &authority}, Pin::None, "证书已过期"},
        {"wrong name", {.name = "other.example", .issuer = &authority}, Pin::None, "证书上的域名与站点不符"},
        {"self-signed, pinned", {}, Pin::Own, ""},
        {"expired self-signed, pinned", {.validFromDays = -30, .validToDays = -1}, Pin::Own, ""},
        {"wrong name, key file pinned", {.name = "other.example", .issuer = &authority}, Pin::KeyFile, ""},
        {"trusted, another key pinned",
         {.issuer = &authority},
         Pin::Stranger,
         "证书的公钥与站点设置的“公钥”不符"},
        // Regression: a pin libcurl cannot read was said to be a key that does not match.
        {"self-signed, pin cut short", {}, Pin::Malformed, "站点设置的“公钥”格式不正确"},
        {"self-signed, pinned file missing", {}, Pin::NoFile, "站点设置的“公钥”不是 sha256// 指纹"},
    };
    for (const Case& c : cases) {
        const test::TlsIdentity identity(c.cert);
        TestServer site(&identity);
        site.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("ok", "text/plain");
        });
        site.start();
        HttpRequester requester;
        requester.setCertificateAuthorities((folder / "authority.pem").string());
        PageRequest request = get(kProfile1, site.url("/"));
        if (c.pin == Pin::Own) request.pinnedPublicKey = identity.pin();
        if (c.pin == Pin::Stranger) request.pinnedPublicKey = stranger.pin();
        if (c.pin == Pin::Malformed) request.pinnedPublicKey = identity.pin().substr(0, 30);
        if (c.pin == Pin::NoFile) request.pinnedPublicKey = (folder / "none.pem").string();
        if (c.pin == Pin::KeyFile) {
            ASSERT_TRUE(identity.writePem(folder / "site.pem", true));
            request.pinnedPublicKey = (folder / "site.pem").string();
        }
        const PageAnswer answer = requester.pageRequest(request);
        if (c.reason.empty()) {
            EXPECT_EQ(answer.text, "ok") << c.what << ": " << answer.error;
        } else {
            EXPECT_EQ(answer.failure, Failure::Tls) << c.what;
            EXPECT_TRUE(failureReason(answer).starts_with("TLS 连接失败：" + c.reason))
                << c.what << ": " << failureReason(answer) << " / " << answer.error;
        }
    }
}

TEST(RequesterGzipBomb, InflatingBeyondTheCapFails) {
    TestServer server;
    const std::string bomb = gzipBytes(std::string(kMaxAnswerBytes + 1, ' '));
    server.server().Get("/bomb", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(bomb, "text/html");
    });
    server.start();
    HttpRequester requester;
    PageRequest request = get(kProfile1, server.url("/bomb"));
    const PageAnswer answer = requester.pageRequest(request);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, "answer too large");
    EXPECT_TRUE(answer.text.empty());
}

}  // namespace
}  // namespace oz::http
