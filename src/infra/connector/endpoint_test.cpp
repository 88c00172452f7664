// The checks in front of the tool server: who may ask, through which name,
// with which key, and the head limits, sent as raw requests.
#include "infra/connector/endpoint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "testing/connector_probe.h"
#include "testing/mcp_client.h"

namespace tellam::infra::connector {
namespace {

namespace http = platform::http;
using testing::RawClient;

TEST(ConnectorHost, NamesOnlyThisComputerAndTheListeningPort) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"localhost:17832", true},  {"127.0.0.1:17832", true}, {"LOCALHOST:17832", true},
        {"[::1]:17832", true},      {"[::1]", true},           {"::1", true},
        {"127.0.0.1", true},        {"localhost", true},       {"127.0.0.1:8080", false},
        {"localhost:1", false},     {"localhost:", false},     {"localhost:017832", false},
        {"", false},                {"127.0.0.2:17832", false}, {"evil.example:17832", false},
        {"[::1]:8080", false},      {"localhost.:17832", false},
    };
    for (const auto& [host, allowed] : cases) EXPECT_EQ(HostAllowed(host, 17832), allowed) << host;
}

TEST(ConnectorPeer, OnlyLoopbackAddressesPass) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"127.0.0.1", true},  {"127.8.9.10", true},      {"::1", true},  {"::ffff:127.0.0.1", true},
        {"192.168.1.20", false}, {"10.0.0.1", false},   {"::", false},  {"", false},
        {"127.0.0.1:5000", false}, {"localhost", false},
    };
    for (const auto& [peer, loopback] : cases) EXPECT_EQ(IsLoopbackRemote(peer), loopback) << peer;
}

TEST(ConnectorKey, TheAuthorizationHeaderAloneDecidesWhenItIsSent) {
    struct Case {
        std::string authorization;  // empty: none sent
        std::string query;
        PresentedKey key;
    };
    // Once a header is sent the query is out of play, even if the header is of another scheme or
    // has no key in it. In the query, the first key wins after its encoded blanks are decoded and
    // trimmed, and an empty value counts as not presented.
    const std::vector<Case> cases = {
        {"Bearer tl_abc", "", {"tl_abc", true}},
        {"BEARER   tl_abc  ", "", {"tl_abc", true}},
        {"bearer tl_abc", "key=tl_other", {"tl_abc", true}},
        {"Basic dXNlcjpwYXNz", "key=tl_abc", {"", true}},
        {"Bearer", "key=tl_abc", {"", true}},
        {"", "key=tl_abc", {"tl_abc", true}},
        {"", "key=%20tl_abc%20&key=tl_second", {"tl_abc", true}},
        {"", "key=", {"", false}},
        {"", "other=1", {"", false}},
    };
    for (const Case& c : cases) {
        http::Request req;
        // Left out altogether when the case has none, so the query rows test a missing header and
        // not an empty one.
        if (!c.authorization.empty()) req.headers.emplace("Authorization", c.authorization);
        req.query = c.query;
        const PresentedKey got = RequestToken(req);
        EXPECT_EQ(got.key, c.key.key) << c.authorization << " ? " << c.query;
        EXPECT_EQ(got.presented, c.key.presented) << c.authorization << " ? " << c.query;
    }
}

TEST(ConnectorKey, DigestsMatchOnlyForTheSameKey) {
    EXPECT_TRUE(TokenMatches(DigestToken("tl_abc"), DigestToken("tl_abc")));
    EXPECT_FALSE(TokenMatches(DigestToken("tl_abc"), DigestToken("tl_abd")));
    // Hashing an empty key works and gives a digest of its own, which must not match a real one.
    EXPECT_FALSE(TokenMatches(DigestToken(""), DigestToken("tl_abc")));
}

// Runs a whole connector for each test, so the checks are met over a real socket in the order the
// chain puts them.
class ConnectorAuth : public ::testing::Test {
protected:
    // The port and the key are read from the probe in the tests, so a failed start must end the
    // test here.
    void SetUp() override { ASSERT_TRUE(probe_.Start()); }

    std::string Port() const { return std::to_string(probe_.port); }

    testing::ConnectorProbe probe_;
};

TEST_F(ConnectorAuth, EachRequestMeetsTheFirstFailingCheck) {
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    const std::string bearer = "Authorization: Bearer " + probe_.key + "\r\n";
    struct Case {
        std::string what;
        std::string request;  // the head from the request line to the headers, without the framing
        int status;
        std::string body;  // empty: not checked
    };
    // Builds the head up to its last header and leaves out the closing blank line, which the loop
    // adds after its framing headers. `headers` must be empty or end in a line break; an empty
    // host leaves out the Host line.
    auto post = [&](std::string target, std::string host, std::string headers) {
        return "POST " + target + " HTTP/1.1\r\n" + (host.empty() ? "" : "Host: " + host + "\r\n") + headers;
    };
    const std::string good = "127.0.0.1:" + Port();
    // Rows with two faults show which check comes first: a foreign Origin wins over a bad Host,
    // and a missing key over an unknown path. An Origin is refused for being there at all, even
    // when it is "null" or names the connector's own address.
    const std::vector<Case> cases = {
        {"a good key", post("/mcp", good, bearer), 200, ""},
        {"a good key, Origin null", post("/mcp", good, bearer + "Origin: null\r\n"), 403, "连接器不接受浏览器跨站请求\n"},
        {"a good key, a site's Origin", post("/mcp", good, bearer + "Origin: http://127.0.0.1:" + Port() + "\r\n"), 403,
         "连接器不接受浏览器跨站请求\n"},
        {"an Origin before a bad Host", post("/mcp", "evil.example", "Origin: https://evil.example\r\n"), 403,
         "连接器不接受浏览器跨站请求\n"},
        {"a good key, Host localhost:1", post("/mcp", "localhost:1", bearer), 403, "连接器只接受 127.0.0.1 访问\n"},
        {"a good key, Host 127.0.0.1:8080", post("/mcp", "127.0.0.1:8080", bearer), 403, "连接器只接受 127.0.0.1 访问\n"},
        // HTTP/1.1 requires a Host, so only an HTTP/1.0 request can lack one.
        {"a good key, no Host", "POST /mcp HTTP/1.0\r\n" + bearer, 403, "连接器只接受 127.0.0.1 访问\n"},
        {"Host localhost with the port", post("/mcp", "localhost:" + Port(), bearer), 200, ""},
        {"Host LOCALHOST in capitals", post("/mcp", "LOCALHOST:" + Port(), bearer), 200, ""},
        {"Host [::1] without a port", post("/mcp", "[::1]", bearer), 200, ""},
        {"Host 127.0.0.1 without a port", post("/mcp", "127.0.0.1", bearer), 200, ""},
        {"OPTIONS without a key", "OPTIONS /mcp HTTP/1.1\r\nHost: " + good + "\r\n", 405, "不支持跨域预检\n"},
        {"a wrong key", post("/mcp", good, "Authorization: Bearer tl_wrong\r\n"), 401, "连接密钥不正确\n"},
        {"no key", post("/mcp", good, ""), 401, "连接密钥不正确\n"},
        {"BEARER in capitals", post("/mcp", good, "Authorization: BEARER " + probe_.key + "\r\n"), 200, ""},
        {"Basic with a good ?key=", post("/mcp?key=" + probe_.key, good, "Authorization: Basic dXNlcjpwYXNz\r\n"), 401,
         "连接密钥不正确\n"},
        {"the key only in the query", post("/mcp?key=" + probe_.key, good, ""), 200, ""},
        {"a wrong key in the query", post("/mcp?key=tl_wrong", good, ""), 401, "连接密钥不正确\n"},
        {"another path without a key", post("/.well-known/oauth-authorization-server", good, ""), 401, ""},
        {"another path with the key", post("/mcp/extra", good, bearer), 404, ""},
    };
    // Taken after the start, so lines logged while starting do not count against the requests.
    const std::size_t logged = probe_.logSink->Lines().size();
    for (const Case& c : cases) {
        // A new connection for each row, so an answer cannot belong to an earlier request and a
        // connection closed by a refusal does no harm.
        RawClient client(probe_.port);
        // Every row carries the same valid ping as its body, so only the head can make the outcome
        // differ.
        ASSERT_TRUE(client.Send(c.request + "Content-Type: application/json\r\nContent-Length: " +
                                std::to_string(ping.size()) + "\r\n\r\n" + ping))
            << c.what;
        auto a = client.Read();
        ASSERT_TRUE(a) << c.what;
        EXPECT_EQ(a->status, c.status) << c.what << ": " << a->body;
        if (!c.body.empty()) {
            EXPECT_EQ(a->body, c.body) << c.what;
        }
        // Checked on every row, refusals, 404 and successful calls alike.
        EXPECT_EQ(a->Header("Cache-Control"), "no-store") << c.what;
        EXPECT_EQ(a->Header("X-Content-Type-Options"), "nosniff") << c.what;
        EXPECT_EQ(a->Header("Referrer-Policy"), "no-referrer") << c.what;
        // The challenge must come exactly once with a 401 and with no other status.
        EXPECT_EQ(a->Count("WWW-Authenticate"), c.status == 401 ? 1u : 0u) << c.what;
        if (c.status == 401) {
            EXPECT_EQ(a->Header("WWW-Authenticate"), "Bearer realm=\"tellam-connector\"");
        }
        if (c.status == 405) {
            EXPECT_EQ(a->Header("Allow"), "POST") << c.what;
        }
    }
    // A wrong key in a header or a query must leave no trace in the log, nor may a plain ping.
    EXPECT_EQ(probe_.logSink->Lines().size(), logged) << "refusals and protocol calls are not logged";
}

TEST_F(ConnectorAuth, AnotherLoopbackAddressIsAPeerOfThisComputer) {
    RawClient client(probe_.port, "127.0.0.2");
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Send(testing::McpRequestText(probe_.port, {"key=" + probe_.key, {}, R"({"jsonrpc":"2.0","id":1,"method":"ping"})"})));
    auto a = client.Read();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, 200) << a->body;
}

TEST_F(ConnectorAuth, AHeadUpTo16KiBPassesEvenAsOneLineAndLongerHeadsAreRefused) {
    auto send = [&](const std::string& extra) {
        RawClient client(probe_.port);
        EXPECT_TRUE(client.Send(testing::McpRequestText(
            probe_.port,
            {"", {{"Authorization", "Bearer " + probe_.key}, {"X-Pad", extra}}, R"({"jsonrpc":"2.0","id":1,"method":"ping"})"})));
        return client.Read();
    };
    // 15360 bytes in one header leave 1024 of the 16384 for the request line and the other
    // headers, so the head just stays under the limit.
    auto oneLine = send(std::string(15 * 1024, 'a'));
    ASSERT_TRUE(oneLine);
    EXPECT_EQ(oneLine->status, 200) << "no cap per header line";

    // 20 KiB in short lines.
    std::string head = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + Port() + "\r\n";
    // 1280 lines of 17 bytes with their line breaks, 21760 bytes in all, so the sum passes 16384
    // while each line is short.
    for (int i = 0; i < 20 * 1024 / 16; ++i) head += fmt::format("X-H{:04}: 123456\r\n", i);
    RawClient client(probe_.port);
    // The result is not checked, since the server may answer and close before the whole head is
    // written.
    client.Send(head + "\r\n");
    auto refused = client.Read();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 431);
    EXPECT_EQ(refused->body, "请求头过大\n");
    // The HTTP server refuses this one before the chain is reached, so the header shows that such
    // refusals are given the connector's headers too.
    EXPECT_EQ(refused->Header("Cache-Control"), "no-store");
}

// The bytes come a second apart, well within 2.5 seconds, so a timeout on silence alone would
// never end this request. Only a deadline on the head as a whole does.
TEST(ConnectorHeadDeadline, AHeadSentAByteASecondIsCutOffAtItsDeadline) {
    ManagerOptions o;
    // The endpoint's own limits, with a deadline short enough for a test.
    o.listen = [](http::ServerOptions so, http::Handler h) -> Result<std::unique_ptr<http::Server>> {
        // Checks the limits the connector asks for before the deadline is changed, so the shorter
        // one cannot hide a wrong default.
        EXPECT_EQ(so.headTimeout, std::chrono::seconds(5));
        EXPECT_EQ(so.limits.maxHead, 16u * 1024);
        so.headTimeout = std::chrono::milliseconds(2500);
        auto srv = std::make_unique<http::Server>(std::move(so), std::move(h));
        TL_CHECK(srv->Start());
        return srv;
    };
    testing::ConnectorProbe probe(std::move(o));
    ASSERT_TRUE(probe.Start());
    RawClient client(probe.port);
    const std::string head = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(probe.port) +
                             "\r\nAuthorization: Bearer " + probe.key + "\r\n";
    const auto start = std::chrono::steady_clock::now();
    std::size_t sent = 0;
    // One byte, then a second's wait for an answer, until one comes.
    while (sent < head.size() && !client.Readable(std::chrono::seconds(1))) {
        // A failed send means the server has closed its side; an answer may still be waiting to be
        // read.
        if (!client.Send(head.substr(sent++, 1))) break;
    }
    auto a = client.Read();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, 408);
    EXPECT_EQ(a->body, "请求发送超时\n");
    // With a byte a second about three go out before the deadline, so the head was cut off and
    // never completed.
    EXPECT_LT(sent, head.size());
    // The other bound: the answer must not come before the deadline has passed.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
}

}  // namespace
}  // namespace tellam::infra::connector
