/*
 * Tests the bridge from outside, over real HTTP against a running headless application, and in one
 * case with a real browser. The fixture starts an application with an echo service, two events and
 * test pages, then gives each test a client on the port the bridge chose. Tests send requests with
 * or without the token and compare the answers with what the application saw: service runs,
 * events, clipboard texts, menus and dialogs. Since events and clicks may arrive on other threads,
 * the tests wait for a condition or a future before they check.
 */
#include "platform/shell/headless/http_bridge.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <map>

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/shell/app.h"
#include "platform/shell/static_assets.h"
#include "platform/shell/testdata/test_support.h"
#include "embedded/shell_test_pages.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace tellam::platform::shell::headless {
namespace {

using shell::testing::RunningApp;
using shell::testing::WaitFor;

// Starts a fresh application, with its own port and token, for each test. The bridge pointer is
// borrowed from the running backend, so tests must not use it once the application has gone.
class HttpBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto registry = std::make_shared<EventRegistry>();
        // The two events differ in who may emit them: a page may send member-saved, while
        // session-changed is left to the program. The event test relies on both.
        ASSERT_TRUE(registry->Register("member-saved", EventType::Boolean(), PageEmit::Yes));
        ASSERT_TRUE(registry->Register("session-changed", EventType::Object(), PageEmit::No));
        AppOptions opts;
        opts.events = registry;
        opts.assets = NewStaticAssets(embedded::kShellTestPages);
        // One middleware in front of the bundle, as the uploads folder is served.
        opts.assetsMiddleware = [](http::Handler next) -> http::Handler {
            // The next handler is captured by value because this closure outlives the call that
            // made it. The answer repeats path and query, so a test can see exactly what reached
            // the middleware.
            return [next](const http::Request& req, http::Response& resp) {
                if (!req.path.starts_with("/uploads/")) return next(req, resp);
                resp.SetHeader("Content-Type", "image/png");
                resp.SetHeader("Cache-Control", "no-cache");
                resp.body = "upload " + req.path + (req.query.empty() ? "" : "?" + req.query);
            };
        };
        HeadlessOptions h;
        h.serveHttp = true;
        h.http.infoFile = dir.path() / "bridge.json";
        // One second instead of the default 15, so that a quiet stream soon writes again; the
        // event test needs that to end its reader.
        h.http.heartbeatSeconds = 1;
        run = std::make_unique<RunningApp>(std::move(opts), std::move(h),
                                           [this](App& app) { ASSERT_TRUE(app.Bind(echo.Service())); });
        // The port and token exist only once the bridge has started, so the client is made after
        // this wait.
        ASSERT_TRUE(run->WaitStarted());
        bridge = run->backend().Bridge();
        ASSERT_NE(bridge, nullptr);
        client = std::make_unique<httplib::Client>("127.0.0.1", bridge->Port());
        client->set_read_timeout(5, 0);
    }

    httplib::Headers Auth() { return {{"Authorization", "Bearer " + bridge->Token()}}; }
    // Headers are the caller's choice, so the same body can be sent with a token, a cookie or
    // nothing.
    httplib::Result PostCall(const nlohmann::json& body, httplib::Headers headers) {
        return client->Post("/bridge/call", headers, body.dump(), "application/json");
    }

    ::tellam::testing::TempDir dir;
    shell::testing::Echo echo;
    // Declared after the folder and the echo service because members are destroyed in reverse: the
    // application stops while the service it calls and the folder of its info file still exist.
    std::unique_ptr<RunningApp> run;
    HttpBridge* bridge = nullptr;
    std::unique_ptr<httplib::Client> client;
};

// Covers a call that succeeds, one refused for its argument count and one whose method fails. The
// errors are read from the JSON body.
TEST_F(HttpBridgeTest, CallsWithTheTokenInTheHeader) {
    auto r = PostCall({{"service", "Echo"}, {"method", "Ping"}, {"args", {"hi"}}, {"window", "main"}}, Auth());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(nlohmann::json::parse(r->body), (nlohmann::json{{"result", "pong:hi"}}));

    auto wrong = PostCall({{"service", "Echo"}, {"method", "Ping"}, {"args", {"a", "b"}}}, Auth());
    ASSERT_TRUE(wrong);
    auto err = nlohmann::json::parse(wrong->body)["error"];
    EXPECT_EQ(err["kind"], "TypeError");
    EXPECT_EQ(err["message"], "Echo.Ping 需要 1 个参数，收到 2 个");
    // Only the first Ping ran; the one with two arguments was turned away before the method. The
    // count is read before the Fail call, so it speaks of the Ping calls alone.
    EXPECT_EQ(echo.runs.load(), 1);

    auto failed = PostCall({{"service", "Echo"}, {"method", "Fail"}, {"args", {"名称不能为空"}}}, Auth());
    ASSERT_TRUE(failed);
    auto ferr = nlohmann::json::parse(failed->body)["error"];
    EXPECT_EQ(ferr["kind"], "RuntimeError");
    // The cause keeps its structure on the way out, so a page can tie the message to a form field.
    EXPECT_EQ(ferr["cause"]["errors"][0]["field"], "name");
}

// Sends 33,554,432 characters plus the JSON around them, which must stay under kMaxCallBody,
// 34,603,008 bytes. It guards the body limit against being lowered below what the pages need.
TEST_F(HttpBridgeTest, TakesACallAsLargeAsTheLargestPicture) {
    // The five seconds set by the fixture could be too short for a body of this size.
    client->set_read_timeout(60, 0);
    client->set_write_timeout(60, 0);
    const std::string picture(32 * 1024 * 1024, 'A');
    const std::string body =
        nlohmann::json{{"service", "Echo"}, {"method", "Size"}, {"args", {picture}}, {"window", "main"}}.dump();
    // Given as a content provider the body is written as it is: posted as a
    // string, the library copies it after connecting, and on a loaded
    // machine that copy outlasted the server's wait for a request's first
    // bytes.
    auto r = client->Post(
        "/bridge/call", Auth(), body.size(),
        [&body](size_t offset, size_t length, httplib::DataSink& sink) {
            // The length is capped at what remains, so the last piece does not read past the end
            // of the body.
            return sink.write(body.data() + offset, std::min(length, body.size() - offset));
        },
        "application/json");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    // Shows only the first 200 characters on failure, since the answer could be very long.
    ASSERT_EQ(r->status, 200) << r->body.substr(0, 200);
    // The service reports the size it received, so a body cut short on the way would show up here.
    EXPECT_EQ(nlohmann::json::parse(r->body)["result"], picture.size());
}

// Walks through the refusals one by one, checking both the status and the text, then confirms that
// no service method ran.
TEST_F(HttpBridgeTest, RefusesMissingOrWrongTokensAndForeignOrigins) {
    nlohmann::json body{{"service", "Echo"}, {"method", "Ping"}, {"args", {"x"}}};
    struct Case {
        const char* what;
        httplib::Headers headers;
        int status;
        std::string answer;  // what a browser tab shows: the operator's words
    };
    const std::string unauthorized = "未授权：缺少访问令牌或令牌不正确";
    // The foreign Origin and Host cases carry the right token, so their 403 can only come from the
    // address checks. The wrong bearer token has the real length of 64 and must be told apart by
    // content, while the wrong cookie already differs in length.
    const Case cases[] = {
        {"no token", {}, 401, unauthorized},
        {"wrong token", {{"Authorization", "Bearer " + std::string(64, '0')}}, 401, unauthorized},
        {"wrong cookie", {{"Cookie", "tellam_bridge=abc"}}, 401, unauthorized},
        {"foreign origin", {{"Authorization", "Bearer " + bridge->Token()}, {"Origin", "http://evil.example"}}, 403,
         "拒绝访问：请求来自其他网站"},
        {"null origin", {{"Authorization", "Bearer " + bridge->Token()}, {"Origin", "null"}}, 403,
         "拒绝访问：请求来自其他网站"},
        {"foreign host", {{"Authorization", "Bearer " + bridge->Token()}, {"Host", "evil.example:80"}}, 403,
         "拒绝访问：请求的主机名不是本机"},
    };
    // The body is a valid call in each round, so only the headers decide the outcome.
    for (const auto& c : cases) {
        auto r = PostCall(body, c.headers);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
        EXPECT_EQ(r->body, c.answer) << c.what;
    }
    // A refusal must come before the call: a 401 or 403 sent after the method ran would still fail
    // here.
    EXPECT_EQ(echo.runs.load(), 0);
    // The page assets are behind the token as well.
    auto page = client->Get("/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 401);
    // So is a form post without a JSON body.
    auto form = client->Post("/bridge/call", Auth(), "service=Echo", "application/x-www-form-urlencoded");
    // The token is right, so the 415 is about the content type alone.
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 415);
    EXPECT_EQ(form->body, "请求内容必须是 JSON");
    // And a body that is no JSON object.
    for (const char* text : {"{not json", "[1]"}) {
        // Token and content type are both right here, which leaves the body as the only reason to
        // refuse. "[1]" is valid JSON but an array, so parsing alone would let it through.
        auto bad = client->Post("/bridge/call", Auth(), text, "application/json");
        ASSERT_TRUE(bad);
        EXPECT_EQ(bad->status, 400) << text;
        EXPECT_EQ(bad->body, "请求内容不是有效的 JSON 对象") << text;
    }
}

// Follows a browser's first visit: the token address, the redirect, the page, its script and a
// call made with the cookie alone.
TEST_F(HttpBridgeTest, LoadingTheTokenUrlSetsAStrictCookieAndRedirects) {
    // As long as a real token, so the refusal cannot come from a difference in length.
    auto bad = client->Get("/?token=" + std::string(64, 'f'));
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 401);

    // The client does not follow redirects unless told to, so the 303 itself can be examined.
    auto r = client->Get("/?token=" + bridge->Token() + "&window=w2");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 303);
    // The window name survives the redirect and the token does not.
    EXPECT_EQ(r->get_header_value("Location"), "/?window=w2");
    std::string cookie = r->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("tellam_bridge=" + bridge->Token()), std::string::npos);
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);

    // The client keeps no cookies of its own, so the header is written by hand. Another cookie
    // stands first to show that the bridge finds its own further along.
    httplib::Headers with_cookie{{"Cookie", "theme=dark; tellam_bridge=" + bridge->Token()}};
    auto page = client->Get("/", with_cookie);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("/__tellam/bridge.js"), std::string::npos);
    auto script = client->Get("/__tellam/bridge.js", with_cookie);
    ASSERT_TRUE(script);
    EXPECT_EQ(script->status, 200);
    // rfind with position 0 can match only at the start, so a result of 0 means the script begins
    // with this text. It shows that the bridge asked for the http transport with file drop off.
    EXPECT_EQ(script->body.rfind("const __tellamConfig = {\"fileDrop\":false,\"transport\":\"http\"", 0), 0u);
    // Has no Authorization header, so the cookie must carry the call. The bridge's own address as
    // Origin must pass, as a page's fetch would send it.
    auto call = PostCall({{"service", "Echo"}, {"method", "Ping"}, {"args", {"c"}}},
                         {{"Cookie", "tellam_bridge=" + bridge->Token()}, {"Origin", bridge->Url()}});
    ASSERT_TRUE(call);
    EXPECT_EQ(nlohmann::json::parse(call->body)["result"], "pong:c");
}

// Shows the order of the asset handlers: the middleware takes /uploads/ and hands other paths on
// to the bundle.
TEST_F(HttpBridgeTest, TheMiddlewareAnswersBeforeThePageBundle) {
    auto upload = client->Get("/uploads/logo%20new.png?v=2", Auth());
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 200);
    // The path is still encoded and the query is kept, so the middleware saw the request as it was
    // sent. The bridge decodes the path only for its own routing.
    EXPECT_EQ(upload->body, "upload /uploads/logo%20new.png?v=2");
    EXPECT_EQ(upload->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(upload->get_header_value("Cache-Control"), "no-cache");
    auto page = client->Get("/test.css", Auth());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/css; charset=utf-8");
    // Neither the middleware nor the bundle knows this path, and the bundle's 404 must come
    // through the bridge unchanged.
    auto missing = client->Get("/nope.js", Auth());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

// Opens a stream, then emits once from the program and twice over HTTP, and checks which events
// came through and with which sender.
TEST_F(HttpBridgeTest, EventsStreamAsServerSentEvents) {
    std::mutex mu;
    std::string received;
    std::atomic<bool> stop{false};
    // Reading the stream blocks for as long as it is open, so it needs a thread and a client of
    // its own. The text it gathers is shared with the test under mu.
    std::thread reader([&] {
        httplib::Client sse("127.0.0.1", bridge->Port());
        sse.set_read_timeout(5, 0);
        sse.Get("/bridge/events", Auth(), [&](const char* data, size_t len) {
            std::lock_guard lock(mu);
            received.append(data, len);
            // Returning false makes the client drop the connection. This is asked only when data
            // arrives.
            return !stop.load();
        });
    });
    // An event reaches only streams already registered. The bridge registers a stream before it
    // writes this line, so nothing emitted from here on is missed.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(mu);
        return received.find(": connected") != std::string::npos;
    }));
    ASSERT_TRUE(run->app().EmitFrom("w3", "member-saved", true));
    // A page emit over HTTP arrives too; a program-only name is refused.
    auto ok = client->Post("/bridge/emit", Auth(), R"({"name":"member-saved","data":true,"window":"w9"})",
                           "application/json");
    ASSERT_TRUE(ok);
    // The HTTP answer only confirms that the event was accepted; the event itself arrives on the
    // stream.
    EXPECT_EQ(nlohmann::json::parse(ok->body), (nlohmann::json{{"ok", true}}));
    auto refused = client->Post("/bridge/emit", Auth(), R"({"name":"session-changed","data":{},"window":"w9"})",
                                "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(nlohmann::json::parse(refused->body)["error"]["kind"], "EventRefused");
    // The window name w9 is the mark of the page's event. The program's event was emitted earlier
    // and the queue keeps its order, so it has arrived by then too.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(mu);
        return received.find("w9") != std::string::npos;
    }));
    // Takes effect with the next data the reader gets. On a quiet stream that is the ping, about a
    // second away, and without it the join below would have nothing to wake the reader.
    stop = true;
    {
        std::lock_guard lock(mu);
        // The keys stand in alphabetical order, so the whole line can be compared as text.
        EXPECT_NE(received.find(R"(data: {"data":true,"name":"member-saved","sender":"w3"})"), std::string::npos)
            << received;
        // The refused emit must leave no trace on the stream, not just an error in its answer.
        EXPECT_EQ(received.find("session-changed"), std::string::npos);
    }
    reader.join();
}

TEST_F(HttpBridgeTest, InfoFileIsPrivateWhileRunningAndRemovedAtExit) {
    auto path = dir.path() / "bridge.json";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions: the owner may read and write,
    // and nobody else has access, because the file holds the token.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(path);
    auto info = nlohmann::json::parse(in);
    // The file must match the live bridge, since another program has only this file to find the
    // address and token. These checks come before Stop because the bridge belongs to the running
    // application.
    EXPECT_EQ(info["url"], bridge->Url());
    EXPECT_EQ(info["token"], bridge->Token());
    // Thirty-two bytes at two hexadecimal digits each.
    EXPECT_EQ(bridge->Token().size(), 64u);
    EXPECT_FALSE(run->Stop());
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A real browser drives the test pages over the bridge: the token URL sets
// the cookie, the page calls Echo.Ping with fetch, emits what it rendered,
// and hears a pushed event through its EventSource.
TEST(HttpBridgeBrowser, ABrowserPageCallsAndListensThroughTheBridge) {
    const char* browser = "/usr/bin/chromium";
    // Skips rather than fails, so the suite also runs on machines without the browser.
    if (::access(browser, X_OK) != 0) GTEST_SKIP() << "no browser installed";
    auto registry = std::make_shared<EventRegistry>();
    // These names are what the test pages emit back, so pages must be allowed to send them. The
    // push event below is closed to pages, so it can only come from the program.
    for (const char* name : {"test-rendered", "test-echo", "test-rejected"}) {
        ASSERT_TRUE(registry->Register(name, EventType::Object(), PageEmit::Yes));
    }
    ASSERT_TRUE(registry->Register("test-push", EventType::Object(), PageEmit::No));
    std::mutex mu;
    // Filled by event handlers and read by the test, so each access takes mu. Both are declared
    // before the application, whose handlers refer to them until it stops.
    std::vector<Event> got;
    auto count = [&](const std::string& name) {
        std::lock_guard lock(mu);
        return std::count_if(got.begin(), got.end(), [&](const Event& e) { return e.name == name; });
    };
    shell::testing::Echo echo;
    AppOptions opts;
    opts.events = registry;
    opts.assets = NewStaticAssets(embedded::kShellTestPages);
    HeadlessOptions h;
    h.serveHttp = true;
    RunningApp run(std::move(opts), std::move(h), [&](App& app) {
        ASSERT_TRUE(app.Bind(echo.Service()));
        for (const char* name : {"test-rendered", "test-echo", "test-rejected"}) {
            app.On(name, [&](const Event& e) {
                std::lock_guard lock(mu);
                got.push_back(e);
            });
        }
    });
    ASSERT_TRUE(run.WaitStarted());
    HttpBridge* bridge = run.backend().Bridge();
    ::tellam::testing::TempDir profile;
    // The window parameter survives the redirect and becomes the sender of whatever the page
    // emits, which the checks at the end rely on.
    std::string url = bridge->Url() + "/?token=" + bridge->Token() + "&window=w2";
    // A fresh profile brings no cookies or settings from earlier runs, so the page has to get its
    // cookie through the token address.
    std::string profile_arg = "--user-data-dir=" + profile.path().string();
    std::vector<std::string> args{browser, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                  "--remote-debugging-port=0", profile_arg, url};
    // Points into the strings of args, so that vector must not change before the spawn. The list
    // ends with a null pointer, as posix_spawn requires.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Sends standard output and standard error to /dev/null, so the browser's own messages stay
    // out of the test log.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    // Its own process group, so that ending it ends its helper processes too.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Zero makes the child the leader of a new group whose number is its own pid. That is why the
    // negative pid in the kill further down reaches the whole group.
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, browser, &quiet, &attr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&quiet);
    posix_spawnattr_destroy(&attr);

    // Allows 30 seconds, since it covers the browser's start as well as the page load and its
    // first call. The result is kept instead of asserted here so that the browser is ended first
    // if the page never answers.
    bool rendered = WaitFor([&] { return count("test-rendered") == 1; }, std::chrono::seconds(30));
    if (rendered) {
        // The page subscribes before its first call, so it hears this.
        ASSERT_TRUE(run.app().Emit("test-push", {{"n", 7}}));
        EXPECT_TRUE(WaitFor([&] { return count("test-echo") == 1; }, std::chrono::seconds(10)));
        // The page is expected to report three refused attempts, so the wait is for the exact
        // number and not just for a first one.
        EXPECT_TRUE(WaitFor([&] { return count("test-rejected") == 3; }, std::chrono::seconds(10)));
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // Checked only after the browser has been killed and waited for, so this failure leaves no
    // process behind.
    ASSERT_TRUE(rendered) << "the page never reported its answer";
    std::lock_guard lock(mu);
    for (const auto& e : got) {
        // Each event the page sent must carry the window name from the address.
        EXPECT_EQ(e.sender, "w2") << e.name;
        if (e.name == "test-rendered") {
            // Text outside ASCII makes the whole round trip from page to service and back, which
            // checks the encoding on the way.
            EXPECT_EQ(e.data["text"], "pong:你好");
        } else if (e.name == "test-echo") {
            EXPECT_EQ(e.data["data"], (nlohmann::json{{"n", 7}}));
        }
    }
}

}  // namespace
}  // namespace tellam::platform::shell::headless

namespace tellam::platform::shell::headless {
namespace {

// Texts set through the application's clipboard must come back complete and in order, and only to
// a request with the token.
TEST_F(HttpBridgeTest, ClipboardAidShowsEveryTextInOrderBehindTheToken) {
    ASSERT_TRUE(run->app().GetClipboard().SetText("wx_id"));
    ASSERT_TRUE(run->app().GetClipboard().SetText("会员小王 本次消费"));
    auto r = client->Get("/bridge/test/clipboard", Auth());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    auto j = nlohmann::json::parse(r->body);
    ASSERT_EQ(j["texts"].size(), 2u);
    EXPECT_EQ(j["texts"][0]["text"], "wx_id");
    EXPECT_EQ(j["texts"][1]["text"], "会员小王 本次消费");
    // Equal times are allowed, as both texts may be set within the same millisecond.
    EXPECT_LE(j["texts"][0]["atMs"].get<int64_t>(), j["texts"][1]["atMs"].get<int64_t>());

    auto refused = client->Get("/bridge/test/clipboard");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
}

}  // namespace
}  // namespace tellam::platform::shell::headless

namespace tellam::platform::shell::headless {
namespace {

// A window the program made but has not shown is listed with its title, so
// that a browser can open its page before the program shows it; the list is
// read only.
TEST_F(HttpBridgeTest, WindowsAidListsShownAndHiddenWindowsReadOnly) {
    // One window of each kind, so the list must tell them apart by the visible flag instead of
    // leaving the hidden one out.
    auto shown = run->app().CreateWindow({.name = "w-shown", .title = "主窗口", .hidden = false});
    auto hidden = run->app().CreateWindow({.name = "w-hidden", .title = "会员详情 · 小王", .hidden = true});
    ASSERT_TRUE(shown && hidden);

    auto r = client->Get("/bridge/test/windows", Auth());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    const auto listed = nlohmann::json::parse(r->body);
    // Keyed by name, so the test depends neither on the order of the list nor on other windows in
    // it. A missing window would give an empty title and fail the comparison.
    std::map<std::string, std::pair<std::string, bool>> got;
    for (const auto& w : listed["windows"]) got[w["name"]] = {w["title"], w["visible"]};
    EXPECT_EQ(got["w-shown"], std::make_pair(std::string("主窗口"), true));
    EXPECT_EQ(got["w-hidden"], std::make_pair(std::string("会员详情 · 小王"), false));

    auto refused = client->Get("/bridge/test/windows");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    // Sent with a valid token and a JSON body, so the 405 comes from the aid having no POST side.
    // The Allow header must then name GET alone.
    auto posted = client->Post("/bridge/test/windows", Auth(), "{}", "application/json");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 405);
    EXPECT_EQ(posted->get_header_value("Allow"), "GET");
}

// A browser driving the pages sees the row menu a right click asked for and
// chooses an item as the operator would; the item learns the row's data.
TEST_F(HttpBridgeTest, ContextMenuAidShowsTheLastMenuAndChoosesItsItems) {
    // Carries the click from the menu's handler back to the test. It can be set only once, so the
    // item may be chosen successfully a single time.
    std::promise<MenuClick> clicked;
    auto menu = Menu::New();
    menu->AddText("会员充值", [&](const MenuClick& c) { clicked.set_value(c); });
    menu->AddSeparator();
    menu->AddText("编辑会员", [](const MenuClick&) {});
    ASSERT_TRUE(run->app().RegisterContextMenu("member-row-menu", menu));
    auto w1 = run->app().CreateWindow({.name = "w1", .hidden = false});
    ASSERT_TRUE(w1);

    // Before any menu was asked for, the aid still answers, with a count of 0 and without window,
    // data or items.
    auto none = client->Get("/bridge/test/contextmenu", Auth());
    ASSERT_TRUE(none);
    EXPECT_EQ(nlohmann::json::parse(none->body), (nlohmann::json{{"shown", false}, {"count", 0}}));

    // Plays the part of the page: names the registered menu and passes the row's data along with
    // the position.
    auto asked = client->Post("/bridge/contextmenu", Auth(),
                              R"({"window":"w1","menu":"member-row-menu","data":"7","x":1,"y":2})", "application/json");
    ASSERT_TRUE(asked);
    ASSERT_EQ(asked->status, 200);
    // The answer to the post does not promise that the menu has already been recorded, so the test
    // waits for it.
    ASSERT_TRUE(WaitFor([&] { return run->backend().LastContextMenu().has_value(); }));
    auto shown = client->Get("/bridge/test/contextmenu", Auth());
    ASSERT_TRUE(shown);
    // Compares the whole object, so the separator must keep its place between the two items and no
    // extra field may appear.
    EXPECT_EQ(nlohmann::json::parse(shown->body),
              (nlohmann::json{{"shown", true},
                              {"count", 1},
                              {"window", "w1"},
                              {"data", "7"},
                              {"items", {{{"label", "会员充值"}}, {{"separator", true}}, {{"label", "编辑会员"}}}}}));

    const auto choose = [&](const std::string& body, const httplib::Headers& headers) {
        return client->Post("/bridge/test/contextmenu", headers, body, "application/json");
    };
    // Comes before the successful choice. If this request chose the item in spite of the missing
    // token, the promise would already be set when the real choice arrives.
    auto refused = choose(R"({"label":"会员充值"})", {});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    // A label that is not in the menu that was shown is a failure of the aid, which the bridge
    // turns into a 400.
    auto unknown = choose(R"({"label":"删除会员"})", Auth());
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 400);
    auto ok = choose(R"({"label":"会员充值"})", Auth());
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    // Blocks until the item's handler has run, so it does not matter on which thread that happens.
    auto c = clicked.get_future().get();
    EXPECT_EQ(c.window, "w1");
    // The row's data "7" from the page's request reaches the handler in the click's context, which
    // is how an item learns which row it is for.
    EXPECT_EQ(c.context, (nlohmann::json{{"contextMenuData", "7"}}));
}

// Without the test-only option the path is nobody's: nothing can script the
// operator's file dialogs.
TEST_F(HttpBridgeTest, DialogsAidIsAbsentUnlessAskedFor) {
    // The token is right and the body well formed, so only the unset option keeps the answers from
    // being queued. The request falls through to the asset handler, whose answer holds no "queued"
    // field.
    auto r = client->Post("/bridge/test/dialogs", Auth(), R"({"answers":[{"path":"/tmp/x.xlsx"}]})", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body.find("\"queued\""), std::string::npos) << "no aid answered";
    // Asks the dialogs directly as well: if the path had been queued despite the answer, this call
    // would return it.
    EXPECT_FALSE(run->backend().DialogsFake().OpenFile({}).has_value()) << "nothing was queued";
}

// Starts an application of its own because the fixture leaves scripted dialogs off. It goes
// through refused, invalid and accepted posts, then uses up the answers and reads the record.
TEST(HttpBridgeDialogsAid, QueuesAnswersBehindTheTokenAndShowsWhatWasAsked) {
    ::tellam::testing::TempDir dir;
    HeadlessOptions h;
    h.serveHttp = true;
    h.scriptedDialogs = true;
    h.http.infoFile = dir.path() / "bridge.json";
    AppOptions opts;
    opts.events = std::make_shared<EventRegistry>();
    RunningApp run(std::move(opts), std::move(h), [](App&) {});
    ASSERT_TRUE(run.WaitStarted());
    HttpBridge* bridge = run.backend().Bridge();
    ASSERT_NE(bridge, nullptr);
    httplib::Client client("127.0.0.1", bridge->Port());
    const httplib::Headers auth = {{"Authorization", "Bearer " + bridge->Token()}};
    auto post = [&](const std::string& body, const httplib::Headers& headers) {
        return client.Post("/bridge/test/dialogs", headers, body, "application/json");
    };

    // Refused by the bridge before the aid sees it, so it must add nothing to the queue counted
    // below.
    auto refused = post(R"({"answers":[{"path":"/tmp/a.xlsx"}]})", {});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    // A bad answer anywhere in the list queues none of them.
    auto bad = post(R"({"answers":[{"path":"/tmp/a.xlsx"},{"path":""}]})", auth);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);

    auto ok = post(R"({"answers":[{"path":"/tmp/a.xlsx"},{"cancel":true},{"error":"磁盘已满"}]})", auth);
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->status, 200);
    // Exactly 3 shows that neither earlier post left an answer behind; the valid first entry of
    // the bad list would have made it 4.
    EXPECT_EQ(nlohmann::json::parse(ok->body)["queued"], 3);

    Dialogs& d = run.app().GetDialogs();
    SaveFileOptions save;
    save.title = "选择会员导出文件保存位置";
    save.fileName = "会员导出.xlsx";
    save.filters = {{"Excel 工作簿", {"*.xlsx"}}};
    // Answers are used in the order they were queued, whichever kind of dialog asks. The save
    // dialog therefore gets the path, and the open dialogs after it get the cancel and then the
    // error.
    EXPECT_EQ(d.SaveFile(save).value_or(""), "/tmp/a.xlsx");
    EXPECT_TRUE(d.OpenFile({}).error().Is(ErrDialogCancelled));
    EXPECT_EQ(d.OpenFile({}).error().Text(), "磁盘已满");
    // The queue is empty by now, and the dialog ends as a cancel instead of waiting for an answer.
    EXPECT_TRUE(d.OpenFile({}).error().Is(ErrDialogCancelled)) << "nothing left: a cancel";

    auto state = client.Get("/bridge/test/dialogs", auth);
    ASSERT_TRUE(state);
    auto j = nlohmann::json::parse(state->body);
    EXPECT_EQ(j["queued"], 0);
    // Four dialogs were opened against three answers: the record counts requests, so the last one
    // is in it although nothing was queued for it.
    ASSERT_EQ(j["asked"].size(), 4u);
    // Title, suggested name and filters must be recorded as the program gave them, so a test can
    // check what the operator would have been shown.
    EXPECT_EQ(j["asked"][0], (nlohmann::json{{"kind", "save"},
                                             {"title", "选择会员导出文件保存位置"},
                                             {"fileName", "会员导出.xlsx"},
                                             {"filters", {{{"name", "Excel 工作簿"}, {"patterns", {"*.xlsx"}}}}}}));
    EXPECT_EQ(j["asked"][1]["kind"], "open");
}

}  // namespace
}  // namespace tellam::platform::shell::headless
