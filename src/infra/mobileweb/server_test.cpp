/*
 * Tests the phone server at three depths. The envelope tests call the JSON helpers directly;
 * ChainTest feeds hand-made requests through the whole request chain, which allows peer addresses
 * no local socket could have; ApplyTest opens real listeners on loopback and talks to them with a
 * raw client. Both fixtures log into a memory sink, and several tests read the records back to see
 * what happened inside. The listener tests take their ports from FreePort or from a server already
 * holding one.
 */
#include "infra/mobileweb/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <map>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "infra/mobileweb/chain.h"
#include "infra/mobileweb/envelope.h"
#include "platform/fs/unique_fd.h"
#include "testing/raw_http.h"

namespace tellam::infra::mobileweb {
namespace {

namespace http = platform::http;
namespace v = validator;
using ::tellam::testing::RawClient;

// A small described record to decode into; its defaults, "" and 0, show which keys a body left
// out.
struct Probe {
    std::string Username;
    int64_t Count = 0;

    static constexpr auto Schema() {
        using R = Probe;
        return v::Record<R>("Probe", v::Field("Username", &R::Username, "username"),
                            v::Field("Count", &R::Count, "count"));
    }
};

http::Request Post(std::string body, std::string type = "application/json") {
    http::Request r;
    r.method = "POST";
    r.path = "/api/mobile/x";
    // An empty type leaves the header out altogether, which is how the "no content type" row is
    // made.
    if (!type.empty()) r.headers.emplace("Content-Type", type);
    r.body = std::move(body);
    return r;
}

// Every refusal is expected to be the 400 or the 413 with its fixed code and text, whatever was
// wrong in detail.
TEST(ReadJSONTest, ReadsTheFirstValueInAnyKeyCaseAndRefusesTheRest) {
    // The last row wraps 1048576 letters in 15 characters of JSON, so the body is over the cap
    // while still well-formed; the 413 can come from its size alone.
    const struct {
        const char* name;
        http::Request req;
        std::optional<int> status;  // none: read
        Probe want;
    } cases[] = {
        {"plain", Post(R"({"username":"ann","count":2})"), {}, {"ann", 2}},
        {"unknown keys ignored", Post(R"({"username":"ann","extra":[1,2]})"), {}, {"ann", 0}},
        {"keys in another case", Post(R"({"UserName":"bob","COUNT":3})"), {}, {"bob", 3}},
        {"the exact key wins", Post(R"({"USERNAME":"no","username":"yes"})"), {}, {"yes", 0}},
        {"only the first value", Post(R"({"username":"ann"} {"username":"eve"} garbage)"), {}, {"ann", 0}},
        {"a charset parameter", Post(R"({"count":1})", "application/json; charset=utf-8"), {}, {"", 1}},
        {"empty body", Post(""), 400, {}},
        {"malformed", Post(R"({"username":)"), 400, {}},
        {"not an object", Post("[1]"), 400, {}},
        {"wrong type", Post(R"({"count":"two"})"), 400, {}},
        {"sent as text/plain", Post(R"({"count":1})", "text/plain"), 400, {}},
        {"no content type", Post(R"({"count":1})", ""), 400, {}},
        {"a form", Post("count=1", "application/x-www-form-urlencoded"), 400, {}},
        {"over 1 MiB", Post(R"({"username":")" + std::string(kMaxBody, 'x') + R"("})"), 413, {}},
    };
    for (const auto& c : cases) {
        // Fresh for each row, so a value read for one row cannot satisfy the next.
        Probe out;
        auto err = ReadJSON(c.req, out);
        if (!c.status) {
            // The message is streamed only when the check fails, and then err holds a value, so
            // reading it is valid.
            EXPECT_FALSE(err) << c.name << ": " << err->Message;
            EXPECT_EQ(out.Username, c.want.Username) << c.name;
            EXPECT_EQ(out.Count, c.want.Count) << c.name;
            continue;
        }
        // ASSERT stops here when there is no error; the lines below would otherwise read an empty
        // optional.
        ASSERT_TRUE(err) << c.name;
        EXPECT_EQ(err->Status, *c.status) << c.name;
        EXPECT_EQ(err->Code, *c.status == 413 ? "PAYLOAD_TOO_LARGE" : "BAD_REQUEST") << c.name;
        EXPECT_EQ(err->Message, *c.status == 413 ? "请求内容过大" : "请求数据格式不正确") << c.name;
    }
}

// The success and plain failure bodies are compared as exact text, which pins the key order and
// the closing newline. The field errors are parsed first, as their key order is not what that
// check is about.
TEST(EnvelopeTest, WritesSuccessAndFailureBodies) {
    http::Response ok;
    WriteOK(ok, nlohmann::json::array());
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.Header("Content-Type"), "application/json; charset=utf-8");
    // The envelope's keys in the order it writes them.
    EXPECT_EQ(ok.body, "{\"success\":true,\"data\":[]}\n");

    http::Response plain;
    WriteError(plain, NewError(401, "NOT_LOGGED_IN", "请先登录"));
    EXPECT_EQ(plain.status, 401);
    EXPECT_EQ(plain.body, "{\"success\":false,\"errorCode\":\"NOT_LOGGED_IN\",\"errorMessage\":\"请先登录\"}\n");

    http::Response fields;
    APIError e = NewError(400, "VALIDATION_FAILED", "请求参数有误");
    e.Fields = {{"port", "端口不能小于1"}};
    WriteError(fields, e);
    EXPECT_EQ(nlohmann::json::parse(fields.body)["errors"],
              (nlohmann::json::array({{{"field", "port"}, {"message", "端口不能小于1"}}})));

    // Passing no error must still give a complete failure answer, the 500.
    http::Response none;
    WriteError(none, std::nullopt);
    EXPECT_EQ(none.status, 500);
    EXPECT_EQ(nlohmann::json::parse(none.body)["errorCode"], "INTERNAL_ERROR");
}

// The chain over a router and a small bundle, fed requests by hand so that
// any peer address can be tried.
class ChainTest : public ::testing::Test {
protected:
    // GET and POST share one pattern, so the tests can tell a wrong method from an unknown path.
    // The third route throws on purpose.
    ChainTest() {
        router->Handle("GET", "/api/mobile/members/{id}", [](const RouteRequest& r, http::Response& resp) {
            WriteOK(resp, nlohmann::json{{"id", r.Param("id")}});
        });
        router->Handle("POST", "/api/mobile/members/{id}", [](const RouteRequest&, http::Response& resp) {
            WriteOK(resp, nlohmann::json::object());
        });
        router->Handle("GET", "/api/mobile/panic", [](const RouteRequest&, http::Response&) {
            throw std::runtime_error("boom");
        });
        files["index.html"] = "<html>app</html>";
        files["assets/app-1a2b.js"] = "console.log(1)";
        // Reads the files map at the time of each request, so a test can remove a file after the
        // chain is built. The views point into the map's strings and stay valid while the entry
        // remains.
        pages = [this](std::string_view name) -> std::optional<PageFile> {
            auto it = files.find(std::string(name));
            if (it == files.end()) return std::nullopt;
            return PageFile{it->second, name.ends_with(".js") ? "text/javascript; charset=utf-8" : "text/html; charset=utf-8"};
        };
        // This router was made directly and never held, so its routes answer at once, unlike those
        // of a Server.
        chain = NewRequestChain(log, kPort, router, NewPageServer(pages));
    }

    // The defaults are a peer and a Host that the chain accepts; a test changes just the part it
    // is about. An empty host sends no Host header.
    http::Response Send(std::string method, std::string path, std::string peer = "192.168.1.30",
                        std::string host = "192.168.1.20:17833", std::map<std::string, std::string> extra = {}) {
        http::Request req;
        req.method = std::move(method);
        req.path = std::move(path);
        req.peerAddress = std::move(peer);
        req.peerPort = 50000;
        if (!host.empty()) req.headers.emplace("Host", host);
        for (auto& [k, val] : extra) req.headers.emplace(k, val);
        http::Response resp;
        chain(req, resp);
        return resp;
    }

    // Must agree with the port in Send's default host, or the chain would refuse the ordinary
    // requests too.
    static constexpr int kPort = 17833;
    std::shared_ptr<logger::MemorySink> sink = std::make_shared<logger::MemorySink>();
    std::shared_ptr<logger::Logger> log = std::make_shared<logger::Logger>(sink);
    std::shared_ptr<Router> router = std::make_shared<Router>();
    std::map<std::string, std::string> files;
    PageLookup pages;
    http::Handler chain;
};

// Both helpers parse the body as JSON and throw on plain text, so they suit envelope answers and
// not the router's 404 or 405.
std::string Code(const http::Response& r) { return nlohmann::json::parse(r.body).value("errorCode", ""); }
std::string Message(const http::Response& r) { return nlohmann::json::parse(r.body).value("errorMessage", ""); }

// Each row sends the same path and varies the peer, the Host or the Origin. The https row has the
// right host and port, so the scheme alone makes its Origin foreign. A missing Origin is accepted
// on a POST.
TEST_F(ChainTest, ServesOnlyTheShopsNetworkUnderItsOwnHostAndOrigin) {
    const struct {
        const char* name;
        std::string method, peer, host;
        std::map<std::string, std::string> extra;
        int status;
        const char* message;
    } cases[] = {
        {"a phone on the shop's network", "GET", "192.168.1.30", "192.168.1.20:17833", {}, 200, nullptr},
        {"loopback", "GET", "127.0.0.1", "127.0.0.1:17833", {}, 200, nullptr},
        {"the top of 172.16/12", "GET", "172.31.255.254", "192.168.1.20:17833", {}, 200, nullptr},
        {"just above 172.16/12", "GET", "172.32.0.1", "192.168.1.20:17833", {}, 403, "仅允许店内局域网访问"},
        {"carrier NAT", "GET", "100.64.0.1", "192.168.1.20:17833", {}, 403, "仅允许店内局域网访问"},
        {"a public peer", "GET", "8.8.8.8", "192.168.1.20:17833", {}, 403, "仅允许店内局域网访问"},
        {"Host as a name", "GET", "192.168.1.30", "till-pc.local:17833", {}, 403, "请求来源不被允许"},
        {"Host with another port", "GET", "192.168.1.30", "192.168.1.20:9000", {}, 403, "请求来源不被允许"},
        {"Host as an IPv6 literal", "GET", "192.168.1.30", "[fe80::1]:17833", {}, 403, "请求来源不被允许"},
        {"Host missing", "GET", "192.168.1.30", "", {}, 403, "请求来源不被允许"},
        {"a post from its own page", "POST", "192.168.1.30", "192.168.1.20:17833",
         {{"Origin", "http://192.168.1.20:17833"}}, 200, nullptr},
        {"a post without Origin", "POST", "192.168.1.30", "192.168.1.20:17833", {}, 200, nullptr},
        {"a post from another site", "POST", "127.0.0.1", "127.0.0.1:17833", {{"Origin", "http://10.1.2.3:9000"}}, 403,
         "请求来源不被允许"},
        {"a post from an https page of the same host", "POST", "127.0.0.1", "127.0.0.1:17833",
         {{"Origin", "https://127.0.0.1:17833"}}, 403, "请求来源不被允许"},
    };
    for (const auto& c : cases) {
        auto r = Send(c.method, "/api/mobile/members/7", c.peer, c.host, c.extra);
        EXPECT_EQ(r.status, c.status) << c.name;
        // The message tells the two refusals apart: one for a peer outside the network, the other
        // for a bad Host or Origin. Both share the code "FORBIDDEN".
        if (c.message) {
            EXPECT_EQ(Code(r), "FORBIDDEN") << c.name;
            EXPECT_EQ(Message(r), c.message) << c.name;
        }
        // Checked on refused answers as well as served ones, so the headers must be set whichever
        // way a request ends.
        EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff") << c.name;
        EXPECT_EQ(r.Header("X-Frame-Options"), "DENY") << c.name;
        EXPECT_EQ(r.Header("Referrer-Policy"), "no-referrer") << c.name;
    }
}

TEST_F(ChainTest, RoutesByMethodAndPattern) {
    auto got = Send("GET", "/api/mobile/members/12");
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(nlohmann::json::parse(got.body)["data"]["id"], "12");
    // No HEAD route is registered; the GET route answers it.
    EXPECT_EQ(Send("HEAD", "/api/mobile/members/12").status, 200);

    auto unknown = Send("GET", "/api/mobile/nothing");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.body, "404 page not found\n");
    // The trailing slash gives an empty last segment, and "{id}" does not match an empty value.
    EXPECT_EQ(Send("GET", "/api/mobile/members/").status, 404);

    auto wrong = Send("DELETE", "/api/mobile/members/12");
    EXPECT_EQ(wrong.status, 405);
    // HEAD follows GET because the router adds it for each GET route; POST comes from the second
    // registration.
    EXPECT_EQ(wrong.Header("Allow"), "GET, HEAD, POST");
}

// Follows one throwing request and then an ordinary one through the same chain, checking both the
// answers and the log.
TEST_F(ChainTest, AHandlerThatThrowsIsAnsweredAndRecordedAndTheNextIsServed) {
    auto r = Send("GET", "/api/mobile/panic");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(Code(r), "INTERNAL_ERROR");
    EXPECT_EQ(Message(r), "服务器内部错误");
    // Two different records are searched for: the caught exception, which must be there, and the
    // access line for that path, which must not.
    bool recorded = false, logged_panic = false;
    for (auto& rec : sink->Records()) {
        if (rec["msg"] == "panic 已拦截，应用继续运行" && rec["task"] == "mobile-web-handler") recorded = true;
        if (rec["msg"] == "手机端 http 请求" && rec["path"] == "/api/mobile/panic") logged_panic = true;
    }
    EXPECT_TRUE(recorded);
    EXPECT_FALSE(logged_panic) << "a request that threw is not in the access log";
    EXPECT_EQ(Send("GET", "/api/mobile/members/1").status, 200);
    // The newest record belongs to the request just above, which did finish; its remote joins the
    // peer address and the port 50000 that Send sets.
    auto last = sink->Records().back();
    EXPECT_EQ(last["msg"], "手机端 http 请求");
    EXPECT_EQ(last["status"], 200);
    EXPECT_EQ(last["remote"], "192.168.1.30:50000");
}

// Goes from the app fallback through the root, an asset, a redirect and a wrong method, then takes
// the pages away step by step.
TEST_F(ChainTest, ServesThePagesWithTheAppFallbackAndCacheRules) {
    // The bundle has no "members/12", so the start page answers with 200 and leaves the route to
    // the app.
    auto route = Send("GET", "/members/12");
    EXPECT_EQ(route.status, 200);
    EXPECT_EQ(route.body, "<html>app</html>");
    EXPECT_EQ(route.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(route.Header("Cache-Control"), "no-cache, must-revalidate");
    EXPECT_EQ(route.Header("Pragma"), "no-cache");

    auto root = Send("GET", "/");
    EXPECT_EQ(root.body, "<html>app</html>");
    EXPECT_EQ(root.Header("Cache-Control"), "no-cache, must-revalidate");

    auto asset = Send("GET", "/assets/app-1a2b.js");
    EXPECT_EQ(asset.body, "console.log(1)");
    EXPECT_EQ(asset.Header("Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(asset.Header("Content-Type"), "text/javascript; charset=utf-8");
    // Cleans to "assets/app-1a2b.js" before the lookup, so the same file is found.
    EXPECT_EQ(Send("GET", "/x/../assets//app-1a2b.js").body, "console.log(1)");
    // Cannot climb above the bundle's root: it becomes the unknown name "etc/passwd" and gets the
    // app page.
    EXPECT_EQ(Send("GET", "/../../etc/passwd").body, "<html>app</html>");

    auto named = Send("GET", "/index.html");
    EXPECT_EQ(named.status, 301);
    EXPECT_EQ(named.Header("Location"), "./");

    auto post = Send("POST", "/");
    // Without an Origin the POST gets through the chain's checks; the 404 comes from the page
    // server, which takes GET and HEAD.
    EXPECT_EQ(post.status, 404);
    EXPECT_EQ(post.body, "404 page not found\n");

    // The lookup still works but now lacks its fallback page, which is a different case from
    // having no lookup, tried below.
    files.erase("index.html");
    auto missing = Send("GET", "/members");
    EXPECT_EQ(missing.status, 503);
    EXPECT_THAT(missing.body, ::testing::HasSubstr("手机端页面尚未构建"));
    // A null lookup stands for a program built without the bundle.
    chain = NewRequestChain(log, kPort, router, NewPageServer(nullptr));
    EXPECT_EQ(Send("GET", "/").status, 503);
    EXPECT_EQ(Send("GET", "/api/mobile/members/3").status, 200) << "the API works without the pages";
}

// A port nobody listens on now (the system's pick, let go at once).
int FreePort() {
    platform::fs::UniqueFd s(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in a{};
    // The port stays zero, which asks the system to pick a free one at bind.
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ::bind(s.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    // getsockname writes the chosen port back into the address; it is in network order, hence
    // ntohs. The descriptor closes on return, which frees the port for the test.
    socklen_t len = sizeof a;
    ::getsockname(s.Get(), reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// Builds real servers on loopback with a made-up interface list, so the reported URL is the same
// on any machine. Listener starts are counted from the log.
class ApplyTest : public ::testing::Test {
protected:
    std::shared_ptr<Server> Make(PageLookup pages = {}) {
        ServerOptions o;
        o.host = "127.0.0.1";
        o.pages = std::move(pages);
        o.interfaces = [] { return std::vector<InterfaceAddress>{{"eth0", true, false, "192.168.7.8"}}; };
        // The stop step is dropped and only its name kept; the tests stop the server through Apply
        // or by letting it go.
        return New(log, [this](std::string name, std::function<void()>) { stops.push_back(name); }, o);
    }
    int Starts() const {
        int n = 0;
        // The comparison adds 0 or 1 for each record.
        for (auto& r : sink->Records()) n += r["msg"] == "手机访问服务已启动";
        return n;
    }

    std::shared_ptr<logger::MemorySink> sink = std::make_shared<logger::MemorySink>();
    std::shared_ptr<logger::Logger> log = std::make_shared<logger::Logger>(sink);
    std::vector<std::string> stops;
};

// Also checks the state of a new server: the stop step registered, the default port, switched off.
TEST_F(ApplyTest, PortsOutOfRangeMeanTheDefault) {
    auto s = Make();
    EXPECT_EQ(stops, std::vector<std::string>{"phone web server"});
    EXPECT_EQ(s->Status().Port, kDefaultPort);
    EXPECT_FALSE(s->Status().Enabled);
    for (int p : {0, -5, 65536, 70000}) {
        // Switched off, so the port is corrected and reported without opening a listener.
        auto st = s->Apply({false, p});
        EXPECT_EQ(st.Port, kDefaultPort) << p;
        EXPECT_FALSE(st.Running);
    }
}

// Keeps one client connection open across the calls, since a restart on the same port could
// otherwise pass unnoticed.
TEST_F(ApplyTest, KeepsTheListenerOnTheSamePortAndMovesItToAnother) {
    auto s = Make();
    const int first = FreePort();
    auto on = s->Apply({true, first});
    ASSERT_TRUE(on.Running) << on.LastError;
    // The listener is bound to loopback, yet the URL names the address from the interface list:
    // what is reported does not come from the bound host.
    EXPECT_EQ(on.URL, "http://192.168.7.8:" + std::to_string(first));
    EXPECT_EQ(s->BaseURL(), on.URL);

    // The first answer is read in full before the second Apply, so the connection is idle and kept
    // alive at that point.
    RawClient kept(first);
    ASSERT_TRUE(kept.Send("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(first) + "\r\n\r\n"));
    ASSERT_TRUE(kept.Read());

    auto again = s->Apply({true, first});
    EXPECT_TRUE(again.Running);
    // Two signs of an untouched listener are used: no second start in the log, and a further
    // answer on the old connection.
    EXPECT_EQ(Starts(), 1) << "the same port restarted the listener";
    ASSERT_TRUE(kept.Send("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(first) + "\r\n\r\n"));
    EXPECT_TRUE(kept.Read()) << "the kept-alive connection was cut";

    const int second = FreePort();
    auto moved = s->Apply({true, second});
    ASSERT_TRUE(moved.Running) << moved.LastError;
    EXPECT_EQ(Starts(), 2);
    // The move must close the old listener as well as open the new one, so both ports are tried.
    EXPECT_FALSE(RawClient(first).Connected()) << "the old port still listens";
    EXPECT_TRUE(RawClient(second).Connected());

    auto off = s->Apply({false, second});
    EXPECT_FALSE(off.Running);
    // The URL is empty while stopped, although the interface list still offers an address.
    EXPECT_EQ(off.URL, "");
    EXPECT_FALSE(RawClient(second).Connected());
}

// The listener starts early in the program's start and the routes are bound
// then, but their database is migrated later: until the start is done, the
// API is refused as a whole (a login then failed on a missing table and
// counted against the phone's attempts).
TEST_F(ApplyTest, TheAPIAnswersOnceOpenedAndThePagesFromTheStart) {
    auto s = Make([](std::string_view name) -> std::optional<PageFile> {
        if (name != "index.html") return std::nullopt;
        return PageFile{"<!doctype html><title>会员</title>", "text/html; charset=utf-8"};
    });
    s->API().Handle("GET", "/api/mobile/health", [](const RouteRequest&, platform::http::Response& r) {
        WriteOK(r, nlohmann::ordered_json{{"ok", true}});
    });
    const int port = FreePort();
    ASSERT_TRUE(s->Apply({true, port}).Running);
    // Ends with the blank line that closes the request head, so each request below is a request
    // line followed by this.
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    // One connection serves all three requests, so opening the API must take effect without
    // reconnecting or restarting the listener.
    RawClient phone(port);
    ASSERT_TRUE(phone.Send("GET /api/mobile/health HTTP/1.1\r\n" + host));
    // The route is registered already; the 503 comes from the hold that the server's constructor
    // puts on its router.
    auto held = phone.Read();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->status, 503);
    EXPECT_NE(held->body.find("\"SERVICE_STARTING\""), std::string::npos) << held->body;
    EXPECT_NE(held->body.find("系统正在启动，请稍后再试"), std::string::npos) << held->body;
    ASSERT_TRUE(phone.Send("GET / HTTP/1.1\r\n" + host));
    auto page = phone.Read();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("会员"), std::string::npos);

    // The same request that was refused now reaches its handler.
    s->OpenAPI();
    ASSERT_TRUE(phone.Send("GET /api/mobile/health HTTP/1.1\r\n" + host));
    auto open = phone.Read();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->status, 200) << open->body;
}

// A second server in the same process plays the other program and keeps the port for the whole
// test.
TEST_F(ApplyTest, APortHeldByAnotherProgramIsReportedAndClearedBySwitchingOff) {
    http::ServerOptions other;
    other.host = "127.0.0.1";
    http::Server holder(other, [](const http::Request&, http::Response&) {});
    ASSERT_TRUE(holder.Start());
    auto s = Make();
    // The port is read back from the holder, so the clash is certain and no fixed number is
    // needed.
    auto st = s->Apply({true, holder.Port()});
    // Enabled is the wish and Running the fact; after a failed start the two differ.
    EXPECT_TRUE(st.Enabled);
    EXPECT_FALSE(st.Running);
    EXPECT_EQ(st.URL, "");
    EXPECT_EQ(st.LastError, "这个端口号已被其他软件占用，请换一个数字后重试");
    bool warned = false;
    for (auto& r : sink->Records()) warned |= r["msg"] == "手机访问服务启动失败" && r["port"] == holder.Port();
    EXPECT_TRUE(warned);
    // Switching off clears the error text but keeps the port, so the number tried is still shown.
    auto off = s->Apply({false, holder.Port()});
    EXPECT_EQ(off.LastError, "");
    EXPECT_EQ(off.Port, holder.Port());
}

// A public address is not offered to phones: the server runs, but there is no URL to report and no
// error either.
TEST_F(ApplyTest, NoPrivateAddressMeansNoURLWhileRunning) {
    ServerOptions o;
    o.host = "127.0.0.1";
    o.interfaces = [] { return std::vector<InterfaceAddress>{{"eth0", true, false, "8.8.8.8"}}; };
    // Built directly instead of through New, so no stop step is registered; the destructor stops
    // the listener.
    Server s(log, o);
    auto st = s.Apply({true, FreePort()});
    ASSERT_TRUE(st.Running) << st.LastError;
    EXPECT_EQ(st.URL, "");
}

}  // namespace
}  // namespace tellam::infra::mobileweb
