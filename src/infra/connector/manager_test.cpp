// The endpoint's life: Apply's states, listening failures, the key swapped
// under a running endpoint, Stop, and the connector key itself.
#include "infra/connector/manager.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>

#include <fmt/format.h>

#include "infra/connector/tool_server.h"
#include "platform/fs/unique_fd.h"
#include "testing/connector_probe.h"
#include "testing/mcp_client.h"

namespace tellam::infra::connector {
namespace {

using json = nlohmann::json;
using testing::ConnectorProbe;
using testing::McpClient;
namespace http = platform::http;

// Whether something accepts connections on 127.0.0.1:port.
bool Listening(int port) {
    testing::RawClient c(port);
    return c.Connected();
}

// A socket of another program holding the port.
platform::fs::UniqueFd HoldPort(int port) {
    // The returned descriptor owns the socket, so the port stays held only while the caller keeps
    // the result in a variable.
    platform::fs::UniqueFd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(s.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(s.Get(), 4), 0);
    return s;
}

// Each case begins with a fresh endpoint that is already running, so the test shows both the
// reported reason and that the refusal took the old endpoint down.
TEST(ConnectorApply, EveryRefusalStopsARunningEndpointAndSaysWhy) {
    struct Case {
        const char* what;
        bool enabled;
        std::string token;
        int port;  // 0: the probe's own
        bool hooks;
        std::string code;
        std::string message;
    };
    // The two bad ports sit just outside the accepted range of 1024 to 65535. The key of spaces is
    // trimmed to nothing and so gets the same answer as no key.
    const std::vector<Case> cases = {
        {"switched off", false, "tl_k", 0, true, "", ""},
        {"no key", true, "", 0, true, "token_missing", "尚未生成连接密钥，请在设置中重新保存以自动生成"},
        {"a key of spaces", true, "   ", 0, true, "token_missing", "尚未生成连接密钥，请在设置中重新保存以自动生成"},
        {"port 1023", true, "tl_k", 1023, true, "invalid_port", "端口 1023 不合法，应在 1024-65535 之间"},
        {"port 65536", true, "tl_k", 65536, true, "invalid_port", "端口 65536 不合法，应在 1024-65535 之间"},
        {"no hooks", true, "tl_k", 0, false, "not_ready", "AI 连接器数据源尚未就绪，请重启应用后再试"},
    };
    for (const Case& c : cases) {
        ConnectorProbe probe;
        ASSERT_TRUE(probe.Start()) << c.what;
        // Removing the reader does not stop the endpoint by itself. The Apply that follows asks
        // for the same port and key, yet is refused, because readiness is checked before the
        // shortcut for an unchanged port.
        if (!c.hooks) probe.manager->SetReader(nullptr);
        const Status st = probe.manager->Apply({c.enabled, c.port == 0 ? probe.port : c.port, c.token});
        EXPECT_FALSE(st.Running) << c.what;
        EXPECT_EQ(st.Port, 0) << c.what;
        EXPECT_EQ(st.ErrorCode, c.code) << c.what;
        EXPECT_EQ(st.LastError, c.message) << c.what;
        // The probe's own port is tried, not the one in the case: for port 1023 the question is
        // whether the earlier endpoint has gone.
        EXPECT_FALSE(Listening(probe.port)) << c.what << ": no endpoint runs while the status shows an error";
        EXPECT_EQ(probe.manager->Status().ErrorCode, c.code) << c.what;
    }
}

TEST(ConnectorApply, TheLowestAndHighestPortsAreAccepted) {
    for (int port : {1024, 65535}) {
        // Declared before the probe because the listen function writes to it by reference, and so
        // it must outlive the manager.
        std::vector<int> asked;
        ManagerOptions o;
        // The server itself takes any free port: the test asks only what Apply passed on.
        o.listen = [&](http::ServerOptions so, http::Handler h) -> Result<std::unique_ptr<http::Server>> {
            asked.push_back(so.port);
            so.port = 0;
            auto srv = std::make_unique<http::Server>(std::move(so), std::move(h));
            TL_CHECK(srv->Start());
            return srv;
        };
        ConnectorProbe probe(std::move(o));
        probe.port = port;
        EXPECT_TRUE(probe.Start());
        EXPECT_EQ(asked, std::vector<int>{port});
        // The status repeats the port of the request, although the server was really bound to
        // another one.
        EXPECT_EQ(probe.manager->Status().Port, port);
    }
}

TEST(ConnectorApply, TheSamePortKeepsTheEndpointAndANewKeyCountsAtOnce) {
    // Counts the calls of the listen function, which is how the test tells a kept endpoint from
    // one that was closed and opened again on the same port.
    int starts = 0;
    ManagerOptions o;
    o.listen = [&](http::ServerOptions so, http::Handler h) -> Result<std::unique_ptr<http::Server>> {
        ++starts;
        auto srv = std::make_unique<http::Server>(std::move(so), std::move(h));
        TL_CHECK(srv->Start());
        return srv;
    };
    ConnectorProbe probe(std::move(o));
    ASSERT_TRUE(probe.Start());
    McpClient old(probe.port, probe.key);
    EXPECT_EQ(old.Result("ping"), json::object());

    // The same port with a new key takes the shortcut in Apply. The spaces are trimmed before the
    // digest is made, so clients must present "tl_renewed" without them.
    const Status st = probe.manager->Apply({true, probe.port, "  tl_renewed  "});
    EXPECT_TRUE(st.Running);
    EXPECT_EQ(st.Port, probe.port);
    EXPECT_EQ(starts, 1) << "nothing is restarted";
    // The client still sends the old key. Its 401 shows that the digest is looked up per request
    // and not fixed when the server started.
    auto refused = old.Post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    McpClient renewed(probe.port, "tl_renewed");
    EXPECT_EQ(renewed.Result("ping"), json::object());

    // Another port: the old endpoint closes before the new one opens.
    const int other = testing::FreeLoopbackPort();
    EXPECT_TRUE(probe.manager->Apply({true, other, "tl_renewed"}).Running);
    EXPECT_EQ(starts, 2);
    EXPECT_FALSE(Listening(probe.port));
    EXPECT_TRUE(Listening(other));
}

TEST(ConnectorApply, AHeldPortAndOtherListenFailuresAreToldApart) {
    ConnectorProbe held;
    auto socket = HoldPort(held.port);
    // The hooks are installed by hand and the probe is not started, so that the Apply below is the
    // first attempt. Without both hooks it would end at not_ready and never reach the listen.
    held.manager->SetReader(held.reader);
    held.manager->SetAccess([] { return Ok(); });
    Status st = held.manager->Apply({true, held.port, held.key});
    EXPECT_FALSE(st.Running);
    EXPECT_EQ(st.ErrorCode, "port_in_use");
    EXPECT_EQ(st.LastError, fmt::format("端口 {} 已被其他程序占用，请更换端口或关闭占用该端口的程序", held.port));
    EXPECT_TRUE(held.Logged("连接器监听失败"));

    ManagerOptions o;
    o.listen = [](http::ServerOptions, http::Handler) -> Result<std::unique_ptr<http::Server>> {
        // A text that speaks of an address in use, without being the server's failure.
        return Fail("permission denied (not an address already in use)");
    };
    ConnectorProbe failing(std::move(o));
    failing.manager->SetReader(failing.reader);
    failing.manager->SetAccess([] { return Ok(); });
    // Port 4000 only has to lie in the valid range; nothing is bound, since the listen function is
    // replaced by one that fails.
    st = failing.manager->Apply({true, 4000, failing.key});
    EXPECT_EQ(st.ErrorCode, "listen_failed");
    EXPECT_EQ(st.LastError, "无法监听端口 4000：permission denied (not an address already in use)");
}

// Walks through no hooks, the reader alone, then both. Even with both installed nothing listens,
// because setting a hook only stores it and Apply alone starts the endpoint.
TEST(ConnectorApply, HooksInstalledLaterStartNothingUntilTheNextApply) {
    ConnectorProbe probe;
    EXPECT_EQ(probe.manager->Apply({true, probe.port, probe.key}).ErrorCode, "not_ready");
    probe.manager->SetReader(probe.reader);
    EXPECT_EQ(probe.manager->Apply({true, probe.port, probe.key}).ErrorCode, "not_ready") << "no access check yet";
    probe.manager->SetAccess([] { return Ok(); });
    EXPECT_FALSE(Listening(probe.port));
    EXPECT_FALSE(probe.manager->Status().Running);
    EXPECT_TRUE(probe.manager->Apply({true, probe.port, probe.key}).Running);
    EXPECT_TRUE(Listening(probe.port));
}

TEST(ConnectorStop, StopClosesTheEndpointAndClearsTheStatusOnceRegisteredAsAStopStep) {
    ConnectorProbe idle;
    // Stopping a manager that never started finds no instance, skips the drain and just clears the
    // status.
    idle.manager->Stop();
    EXPECT_EQ(idle.manager->Status().Running, false);
    EXPECT_EQ(idle.manager->Status().ErrorCode, "");

    std::vector<std::pair<std::string, std::function<void()>>> stops;
    // The null logger is allowed: the constructor puts a discarding one in its place.
    auto m = New(nullptr, [&](std::string name, std::function<void()> step) { stops.emplace_back(name, step); });
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].first, "connector server");
    const int port = testing::FreeLoopbackPort();
    // A default Reader is enough here, since readiness asks only whether the pointer is set and no
    // tool is called.
    m->SetReader(std::make_shared<Reader>());
    m->SetAccess([] { return Ok(); });
    ASSERT_TRUE(m->Apply({true, port, "tl_k"}).Running);
    stops[0].second();
    EXPECT_FALSE(Listening(port));
    EXPECT_FALSE(m->Status().Running);
    EXPECT_FALSE(m->Serving());
}

TEST(ConnectorStop, ACallArrivingWhileTheEndpointStopsIsRefusedAsSwitchedOff) {
    ConnectorProbe probe;
    // The two flags fix the order of events: entered says that the call is inside the reader,
    // release lets it go on. Both are guarded by mu.
    std::mutex mu;
    std::condition_variable cv;
    bool entered = false;
    bool release = false;
    probe.reader->answer = [&](uint64_t) -> Result<int64_t> {
        std::unique_lock lock(mu);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        return 1;
    };
    ASSERT_TRUE(probe.Start());
    json first;
    std::thread call([&] { first = McpClient(probe.port, probe.key).CallTool("probe_members"); });
    {
        // Stop may begin only once the call is inside the reader; otherwise there might be nothing
        // to drain and the test would prove nothing.
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return entered; });
    }
    // Stop needs its own thread because it blocks in the drain until the call is released. The
    // release below has to come within the 2 s drain for the call to finish normally.
    std::thread stop([&] { probe.manager->Stop(); });
    // Stop turns serving off before it waits for the call under way.
    while (probe.manager->Serving()) std::this_thread::yield();

    // The late call goes straight to a second tool server, without the HTTP listener that is
    // shutting down. It shares the manager and so sees the same serving flag.
    ToolServer late(probe.log, std::make_shared<Toolset>(*probe.manager), {testing::ProbeTool()});
    const json answer = late.HandleRequest(
        {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", {{"name", "probe_members"}}}},
        base::Context::Background());
    testing::ExpectToolResult(answer["result"]);
    EXPECT_EQ(answer["result"]["content"][0]["text"], "AI 连接器未启用，请在「右上角设置图标 → AI 连接器」中检查");

    {
        // The flag is set under the mutex so that the waiting reader cannot miss the wake-up
        // between testing it and going to sleep.
        std::lock_guard lock(mu);
        release = true;
    }
    cv.notify_all();
    call.join();
    stop.join();
    // Read only after the join, which makes the other thread's write to first visible here.
    EXPECT_EQ(first["structuredContent"]["balanceCents"], 1) << "the call under way was let finish";
    EXPECT_FALSE(Listening(probe.port));
}

TEST(ConnectorToken, IsTlAndThirtyTwoRandomBytesInUnpaddedBase64Url) {
    auto a = GenerateToken();
    auto b = GenerateToken();
    ASSERT_TRUE(a && b);
    // 32 bytes are ten groups of 3, giving 40 characters, and 2 bytes left over, giving 3 more
    // without padding. With the prefix "tl_" that is 43 + 3 = 46.
    EXPECT_EQ(a->size(), 46u);
    EXPECT_TRUE(std::regex_match(*a, std::regex("tl_[A-Za-z0-9_-]{43}"))) << *a;
    EXPECT_NE(*a, *b);
}

}  // namespace
}  // namespace tellam::infra::connector
