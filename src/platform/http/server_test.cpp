#include "platform/http/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/raw_http.h"

namespace tellam::platform::http {
namespace {

using namespace std::chrono_literals;

using ::tellam::testing::Answer;
using ::tellam::testing::RawClient;

class ServerTest : public ::testing::Test {
protected:
    void Start(ServerOptions opts = {}) {
        server = std::make_unique<Server>(opts, [this](const Request& req, Response& resp) {
            ++handled;
            if (req.path == "/throw") throw std::runtime_error("boom");
            if (req.path == "/big") {
                resp.body.assign(std::size_t{32} << 20, 'x');
                return;
            }
            if (req.path == "/peer") {
                resp.body = req.RemoteAddress();
                return;
            }
            if (req.path == "/slow") {
                entered = true;
                while (!release && !server->Stopping()) std::this_thread::sleep_for(5ms);
                resp.body = "slow done";
                return;
            }
            if (req.path == "/stream") {
                resp.stream = [](const BodyWriter& write) { write("a") && write("") && write("bc"); };
                return;
            }
            resp.SetHeader("Content-Type", "text/plain");
            resp.SetHeader("Content-Length", "999");  // the server frames the answer itself
            if (req.method == "HEAD") {
                resp.SetHeader("Content-Length", "11");
                return;
            }
            resp.body = req.method + " " + req.path + (req.body.empty() ? "" : " " + req.body);
        });
        ASSERT_TRUE(server->Start());
    }
    static std::string Get(std::string_view path, std::string_view extra = "") {
        return "GET " + std::string(path) + " HTTP/1.1\r\nHost: t\r\n" + std::string(extra) + "\r\n";
    }

    std::unique_ptr<Server> server;
    std::atomic<int> handled{0};
    std::atomic<bool> entered{false}, release{false};
};

TEST_F(ServerTest, KeepsAliveAndAnswersHeadStreamsAndFailures) {
    Start();
    RawClient c(server->Port());
    ASSERT_TRUE(c.Connected());
    // Pipelined: the answers come in order on the one connection.
    ASSERT_TRUE(c.Send(Get("/one") + "HEAD /one HTTP/1.1\r\nHost: t\r\n\r\n" +
                       "POST /two HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n"));
    auto one = c.Read();
    ASSERT_TRUE(one);
    EXPECT_EQ(one->status, 200);
    EXPECT_EQ(one->body, "GET /one");
    EXPECT_EQ(one->Count("Content-Length"), 1u);
    auto head = c.Read(/*head_request=*/true);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->Header("Content-Length"), "11");
    auto two = c.Read();
    ASSERT_TRUE(two);
    EXPECT_EQ(two->body, "POST /two hi");

    ASSERT_TRUE(c.Send(Get("/throw")));
    auto failed = c.Read();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);

    ASSERT_TRUE(c.Send(Get("/stream")));
    auto streamed = c.Read();
    ASSERT_TRUE(streamed);
    EXPECT_EQ(streamed->body, "abc");
    EXPECT_EQ(streamed->Header("Connection"), "close");
    EXPECT_TRUE(c.ClosedWithin(20s));
}

TEST_F(ServerTest, HalfSentRequestsHoldNoThread) {
    ServerOptions opts;
    opts.threads = 1;
    opts.headTimeout = 120s;  // longer than the test waits: only the design keeps the answer coming
    opts.maxPerPeer = 64;
    Start(opts);
    std::vector<std::unique_ptr<RawClient>> stalled;
    for (int i = 0; i < 30; ++i) {
        stalled.push_back(std::make_unique<RawClient>(server->Port()));
        ASSERT_TRUE(stalled.back()->Send("POST /bridge/call HTTP/1.1\r\nHost: t\r\nContent-Le"));
    }
    // And one whose head is complete but whose body never comes.
    stalled.push_back(std::make_unique<RawClient>(server->Port()));
    ASSERT_TRUE(stalled.back()->Send("POST / HTTP/1.1\r\nHost: t\r\nContent-Length: 10\r\n\r\nabc"));
    RawClient c(server->Port());
    ASSERT_TRUE(c.Send(Get("/ok")));
    auto a = c.Read(false, 20s);
    ASSERT_TRUE(a) << "a complete request waited behind unfinished ones";
    EXPECT_EQ(a->body, "GET /ok");
}

TEST_F(ServerTest, AHeadThatTricklesIsCutAtItsDeadline) {
    ServerOptions opts;
    opts.headTimeout = 300ms;
    Start(opts);
    RawClient c(server->Port());
    ASSERT_TRUE(c.Send("GET / HTTP/1.1\r\nHost: t\r\n"));
    // One byte at a time, each well within any per-read time-out; the head
    // never ends, and the whole of it is due at the deadline.
    std::optional<Answer> a;
    for (int i = 0; i < 400 && !a; ++i) {
        if (!c.Send("X")) break;
        if (c.Readable(50ms)) a = c.Read();
    }
    ASSERT_TRUE(a) << "the trickling head was never cut";
    EXPECT_EQ(a->status, 408);
    EXPECT_EQ(handled, 0);
}

TEST_F(ServerTest, AReaderThatSipsIsCutAtTheAnswersDeadline) {
    ServerOptions opts;
    opts.threads = 1;
    opts.writeTimeout = 30s;  // each sip comes well within it
    opts.answerTimeout = 500ms;
    Start(opts);
    RawClient slow(server->Port());
    ASSERT_TRUE(slow.Send(Get("/big")));
    // Its answer has begun: the one handler thread is writing it.
    ASSERT_GT(slow.Sip(4096, 20s), 0u);
    RawClient other(server->Port());
    ASSERT_TRUE(other.Send(Get("/ok")));
    // Taking a little now and then, the slow reader would hold the one
    // handler thread for the hours its answer needs at that pace.
    std::optional<Answer> a;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!a && std::chrono::steady_clock::now() < deadline) {
        if (other.Readable(50ms)) {
            a = other.Read();
        } else {
            slow.Sip(4096, 0ms);
        }
    }
    ASSERT_TRUE(a) << "the other request waited behind a slow reader";
    EXPECT_EQ(a->body, "GET /ok");
    EXPECT_TRUE(slow.ClosedWithin(20s));
}

TEST_F(ServerTest, BodiesPastTheCapAreRefusedBeforeTheHandler) {
    ServerOptions opts;
    opts.limits.maxBody = 1024 * 1024;
    Start(opts);
    struct Case {
        const char* name;
        std::string head;
        bool chunked;
    } cases[] = {
        {"chunked", "POST /c HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n", true},
        {"declared length", "POST /c HTTP/1.1\r\nHost: t\r\nContent-Length: 67108864\r\n\r\n", false},
    };
    const std::string piece(64 * 1024, 'x');
    const std::string chunk = "10000\r\n" + piece + "\r\n";
    for (const auto& c : cases) {
        RawClient client(server->Port());
        ASSERT_TRUE(client.Send(c.head)) << c.name;
        // Up to 64 MB, as long as the server takes it; the refusal is read
        // as soon as it comes.
        std::size_t sent = 0;
        std::optional<Answer> a;
        while (sent < 64u * 1024 * 1024 && !a) {
            if (client.Readable(0ms)) {
                a = client.Read();
                break;
            }
            if (!client.Send(c.chunked ? chunk : piece)) break;
            sent += piece.size();
        }
        if (!a) a = client.Read();
        EXPECT_LT(sent, 32u * 1024 * 1024) << c.name << ": the server read on past the cap";
        // A peer that keeps sending may be reset before it reads the refusal.
        if (a) {
            EXPECT_EQ(a->status, 413) << c.name;
        }
        EXPECT_TRUE(client.ClosedWithin(20s)) << c.name;
    }
    EXPECT_EQ(handled, 0);
}

TEST_F(ServerTest, ConnectionsPerPeerAreCapped) {
    ServerOptions opts;
    opts.maxPerPeer = 3;
    opts.idleTimeout = 120s;
    Start(opts);
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawClient>(server->Port()));
        ASSERT_TRUE(held.back()->Send(Get("/held")));
        ASSERT_TRUE(held.back()->Read());  // counted once the reactor took it
    }
    RawClient fourth(server->Port());
    ASSERT_TRUE(fourth.Send(Get("/fourth")));
    auto refused = fourth.Read();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);

    // Another peer is not held to this one's count.
    RawClient other(server->Port(), "127.0.0.2");
    ASSERT_TRUE(other.Connected());
    ASSERT_TRUE(other.Send(Get("/other")));
    auto served = other.Read();
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);

    // A closed connection gives its place back (once the server has seen
    // the close).
    held.pop_back();
    std::optional<Answer> again;
    for (int i = 0; i < 200 && (!again || again->status != 200); ++i) {
        RawClient next(server->Port());
        if (next.Send(Get("/again"))) again = next.Read();
        if (!again || again->status != 200) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
}

// One local program opens connections and drips a byte into each now and
// then, never finishing a request, far past the caps of the bridge. The
// page's calls, each on a new connection, are answered all the same.
TEST_F(ServerTest, ConnectionsThatNeverFinishARequestCannotLockOthersOut) {
    ServerOptions opts;
    opts.maxConnections = 128;  // the bridge's caps
    opts.maxPerPeer = 96;
    opts.headTimeout = 120s;
    Start(opts);
    std::vector<std::unique_ptr<RawClient>> drips;
    for (int i = 0; i < 200; ++i) {
        drips.push_back(std::make_unique<RawClient>(server->Port()));
        (void)drips.back()->Send("POST /bridge/call HTTP/1.1\r\nHost: t\r\n");
    }
    for (int call = 0; call < 20; ++call) {
        for (int i = call * 10; i < call * 10 + 10; ++i) (void)drips[static_cast<size_t>(i % 200)]->Send("X");
        RawClient page(server->Port());
        ASSERT_TRUE(page.Send(Get("/call")));
        auto a = page.Read(false, 5s);
        ASSERT_TRUE(a) << "call " << call << " was not answered";
        EXPECT_EQ(a->status, 200) << "call " << call;
        // More of them come in between the page's calls.
        for (int i = 0; i < 10; ++i) {
            drips.push_back(std::make_unique<RawClient>(server->Port()));
            (void)drips.back()->Send("GET / HTTP/1.1\r\n");
        }
    }
    // A connection that has delivered a request is not given away for them.
    RawClient kept(server->Port());
    ASSERT_TRUE(kept.Send(Get("/first")));
    ASSERT_TRUE(kept.Read());
    for (int i = 0; i < 150; ++i) {
        drips.push_back(std::make_unique<RawClient>(server->Port()));
        (void)drips.back()->Send("G");
    }
    ASSERT_TRUE(kept.Send(Get("/second")));
    auto again = kept.Read(false, 5s);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, "GET /second");
}

TEST_F(ServerTest, TheHandlerSeesThePeersAddressAndPort) {
    Start();
    RawClient c(server->Port(), "127.0.0.3");
    ASSERT_TRUE(c.Send(Get("/peer")));
    auto a = c.Read();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->body, "127.0.0.3:" + std::to_string(c.LocalPort()));
}

TEST_F(ServerTest, APortInUseIsToldByItsIdentity) {
    Start();
    ServerOptions taken;
    taken.port = server->Port();
    Server second(taken, [](const Request&, Response&) {});
    auto st = second.Start();
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().Is(ErrAddressInUse)) << st.error().Text();

    ServerOptions bad;
    bad.host = "not-an-address";
    Server third(bad, [](const Request&, Response&) {});
    auto other = third.Start();
    ASSERT_FALSE(other);
    EXPECT_FALSE(other.error().Is(ErrAddressInUse));
}

TEST_F(ServerTest, TheOwnerWordsTheServersOwnRefusals) {
    ServerOptions opts;
    opts.limits.maxBody = 16;
    opts.limits.maxHead = 1024;
    opts.headTimeout = 300ms;
    opts.refusalWriter = [](int status, std::string_view text, Response& out) {
        out.SetHeader("Content-Type", "application/json");
        out.body = "{\"status\":" + std::to_string(status) + ",\"text\":\"" + std::string(text) + "\"}";
    };
    Start(opts);
    struct Case {
        const char* name;
        std::string request;
        int status;
    } cases[] = {
        {"body too large", "POST / HTTP/1.1\r\nHost: t\r\nContent-Length: 17\r\n\r\n", 413},
        {"chunked body too large", "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n11\r\n", 413},
        {"head too large", "GET / HTTP/1.1\r\nHost: t\r\nX: " + std::string(2048, 'x') + "\r\n\r\n", 431},
        {"head too slow", "GET / HTTP/1.1\r\nHost: t\r\n", 408},
    };
    for (const auto& c : cases) {
        RawClient client(server->Port());
        ASSERT_TRUE(client.Send(c.request)) << c.name;
        auto a = client.Read();
        ASSERT_TRUE(a) << c.name;
        EXPECT_EQ(a->status, c.status) << c.name;
        EXPECT_EQ(a->Header("Content-Type"), "application/json") << c.name;
        EXPECT_TRUE(a->body.starts_with("{\"status\":" + std::to_string(c.status))) << c.name << ": " << a->body;
        EXPECT_EQ(a->Header("Connection"), "close") << c.name;
    }
    EXPECT_EQ(handled, 0);
}

TEST_F(ServerTest, ADrainingStopFinishesTheAnswerUnderWayAndTakesNoNewPeers) {
    Start();
    RawClient busy(server->Port());
    ASSERT_TRUE(busy.Send(Get("/slow")));
    RawClient idle(server->Port());
    ASSERT_TRUE(idle.Send(Get("/one")));
    ASSERT_TRUE(idle.Read());
    while (!entered) std::this_thread::sleep_for(1ms);

    const int port = server->Port();
    std::thread stopper([this] { server->StopDraining(20s); });
    // The listener closes and the kept-alive idle connection goes, while the
    // slow answer is still being made.
    bool refused = false;
    for (int i = 0; i < 2000 && !refused; ++i) {
        RawClient probe(port);
        refused = !probe.Connected();
        if (!refused) std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(refused) << "a new peer was still taken while draining";
    EXPECT_TRUE(idle.ClosedWithin(20s));
    release = true;
    auto a = busy.Read();
    ASSERT_TRUE(a) << "the answer under way was cut";
    EXPECT_EQ(a->body, "slow done");
    EXPECT_EQ(a->Header("Connection"), "close");
    stopper.join();
}

TEST_F(ServerTest, ADrainingStopEndsAtItsDeadline) {
    Start();
    RawClient busy(server->Port());
    ASSERT_TRUE(busy.Send(Get("/slow")));
    while (!entered) std::this_thread::sleep_for(1ms);
    // The handler never finishes by itself; past the deadline the stop is a
    // hard one, and the handler notices Stopping().
    server->StopDraining(100ms);
    EXPECT_TRUE(server->Stopping());
    EXPECT_TRUE(busy.ClosedWithin(20s));
}

}  // namespace
}  // namespace tellam::platform::http
