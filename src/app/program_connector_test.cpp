// The AI connector's endpoint in the running program: switched on by its
// settings, it listens before anybody logs in, refuses what does not come
// from this computer's AI client, and speaks the protocol to one that does.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "testing/free_port.h"
#include "testing/mcp_client.h"
#include "testing/program_process.h"
#include "testing/raw_http.h"
#include "testing/temp_dir.h"

namespace tellam::app {
namespace {

using json = nlohmann::json;
using testing::McpClient;
using testing::RawClient;

// Sends requests to the connector's endpoint of a program in which nobody has logged in, and
// checks what is refused, how the protocol is answered and what stays behind after exit. SetUp
// starts the program already serving on port_ with key_, so each test can send at once. Send
// writes raw HTTP where single headers matter, while McpClient covers the protocol calls.
class ProgramConnector : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(p_.StartServingConnector(port_, key_)); }

    // Only the Host value and the extra headers vary; path and body stay the same, so a different
    // status comes from them. Each extra header must end in its own line break, because the text
    // is put in front of Content-Type as it stands. Gives nothing when the request cannot be sent.
    std::optional<testing::Answer> Send(const std::string& host, const std::string& headers) {
        const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
        RawClient c(port_);
        if (!c.Send("POST /mcp HTTP/1.1\r\nHost: " + host + "\r\n" + headers +
                    "Content-Type: application/json\r\nContent-Length: " + std::to_string(ping.size()) + "\r\n\r\n" +
                    ping)) {
            return std::nullopt;
        }
        return c.Read();
    }

    const int port_ = testing::FreeLoopbackPort();
    const std::string key_ = "tl_programTestKey0123456789abcdefghijklmnopqrstu";
    testing::BridgedProgram p_;
};

TEST_F(ProgramConnector, EachRequestMeetsTheFirstFailingCheckBeforeAnyLogin) {
    const std::string host = "127.0.0.1:" + std::to_string(port_);
    const std::string bearer = "Authorization: Bearer " + key_ + "\r\n";

    // The key and host are right, so the 403 is due to the Origin header alone.
    auto origin = Send(host, bearer + "Origin: null\r\n");
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->status, 403);
    EXPECT_EQ(origin->body, "连接器不接受浏览器跨站请求\n");

    // The key is right again, but the host has another name and port; the body tells this 403 from
    // the one above.
    auto foreign = Send("localhost:1", bearer);
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403);
    EXPECT_EQ(foreign->body, "连接器只接受 127.0.0.1 访问\n");

    auto wrong = Send(host, "Authorization: Bearer tl_wrong\r\n");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 401);
    EXPECT_EQ(wrong->Header("WWW-Authenticate"), "Bearer realm=\"tellam-connector\"");

    auto good = Send(host, bearer);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->status, 200) << good->body;
}

TEST_F(ProgramConnector, TheTestClientSpeaksTheProtocolWithoutAccept) {
    McpClient client(port_, key_);
    EXPECT_EQ(client.Initialize("2025-06-18")["protocolVersion"], "2025-06-18");
    // A version the program does not speak is answered with one it does, not with an error.
    EXPECT_EQ(client.Initialize("2024-10-07")["protocolVersion"], "2025-11-25");
    client.Notify("notifications/initialized");
    // The id is a string here and has to come back unchanged.
    EXPECT_EQ(client.Request("q-7", "ping")["id"], "q-7");

    const json tools = client.ListTools()["tools"];
    // Strictly rising names mean the list is sorted and holds no name twice. Starting at 1 leaves
    // an empty list without a comparison.
    for (std::size_t i = 1; i < tools.size(); ++i) {
        EXPECT_LT(tools[i - 1]["name"].get<std::string>(), tools[i]["name"].get<std::string>());
    }
    for (const auto& t : tools) {
        EXPECT_EQ(t["inputSchema"]["$schema"], "https://json-schema.org/draft/2020-12/schema") << t["name"];
    }
}

TEST_F(ProgramConnector, TheKeyNeverReachesTheLogAndTheEndpointClosesAtExit) {
    McpClient client(port_, key_);
    EXPECT_EQ(client.Result("ping"), json::object());
    RawClient query(port_);
    // This time the key travels in the address, where logging the request line would write it out.
    // Only the arrival of an answer matters, not its status.
    ASSERT_TRUE(query.Send("POST /mcp?key=" + key_ + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                           "\r\nContent-Length: 2\r\n\r\n{}"));
    ASSERT_TRUE(query.Read());
    // The program must have ended before the checks below: the port has to be closed and the stop
    // message written.
    EXPECT_EQ(p_.Terminate(), 0);
    EXPECT_FALSE(RawClient(port_).Connected());

    const std::vector<std::string> messages = p_.Process().LogMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "连接器已启动"), messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), "连接器已停止"), messages.end());
    EXPECT_EQ(p_.Process().DataFile("logs/app.log").find(key_), std::string::npos);
    EXPECT_EQ(p_.Process().DataFile("crash.log").find(key_), std::string::npos);
}

}  // namespace
}  // namespace tellam::app
