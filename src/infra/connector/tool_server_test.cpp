// The tool server over the endpoint, as an AI client meets it: the protocol's
// messages and errors, the tool list, and a read tool's call steps.
#include "infra/connector/tool_server.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sql/errors.h"
#include "tellam/build_info.h"
#include "testing/connector_probe.h"
#include "testing/mcp_client.h"

namespace tellam::infra::connector {
namespace {

using json = nlohmann::json;
using testing::Answer;
using testing::McpClient;
using testing::RawClient;

// Gives each test its own started endpoint. probe_ is declared before client_ because client_'s
// initialiser reads the probe's port and key, and members are built in declaration order.
class ToolServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(probe_.Start()); }

    // Sends one hand-built request on a fresh connection, for the cases that need another HTTP
    // method or extra headers. `headers` is taken by value, so adding the bearer key leaves the
    // caller's list alone. The result is empty when no answer could be read.
    std::optional<Answer> Send(std::string_view method, const std::string& body,
                               std::vector<std::pair<std::string, std::string>> headers = {}) {
        RawClient c(probe_.port);
        headers.emplace_back("Authorization", "Bearer " + probe_.key);
        EXPECT_TRUE(c.Send(testing::McpRequestText(probe_.port, {"", headers, body}, method)));
        return c.Read();
    }

    testing::ConnectorProbe probe_;
    McpClient client_{probe_.port, probe_.key};
};

TEST_F(ToolServerTest, InitializeEchoesASupportedVersionAndOffersTheLatestOtherwise) {
    // Left is the version asked for, right the one answered. A version outside kProtocolVersions,
    // here an older one and an empty one, is no error at this point: the server offers its latest
    // and leaves the choice to the client.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2025-11-25", "2025-11-25"},
        {"2025-06-18", "2025-06-18"},
        {"2025-03-26", "2025-03-26"},
        {"2024-10-07", "2025-11-25"},
        {"", "2025-11-25"},
    };
    for (const auto& [asked, answered] : cases) {
        const json r = client_.Initialize(asked);
        EXPECT_EQ(r["protocolVersion"], answered) << asked;
    }
    const json r = client_.Initialize();
    EXPECT_EQ(r["serverInfo"], json({{"name", "tellam-connector"}, {"title", "禾岚会员管理 AI 连接器"},
                                     {"version", build::kVersion}}));
    EXPECT_TRUE(r["capabilities"]["tools"].is_object());
    const std::string instructions = r["instructions"];
    // Only the opening, the read-only promise and the closing sentence are pinned, so the wording
    // between them can change without touching this test.
    EXPECT_TRUE(instructions.starts_with("这是禾岚会员管理系统的 AI 连接器")) << instructions;
    EXPECT_NE(instructions.find("所有工具都不会修改任何数据。"), std::string::npos);
    EXPECT_TRUE(instructions.ends_with("否则工具会返回中文错误。")) << instructions;
}

TEST_F(ToolServerTest, AnswersWithoutInitializeAndTakesNotificationsAndResponsesSilently) {
    EXPECT_EQ(client_.Result("ping"), json::object());
    client_.Notify("notifications/initialized");
    client_.Notify("notifications/cancelled");
    // A body with a result and no method is a JSON-RPC response. The server never asks anything,
    // so there is nothing to match it to; it is accepted with 202 and an empty body.
    auto response = client_.Post(R"({"jsonrpc":"2.0","id":5,"result":{}})");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 202);
    EXPECT_TRUE(response->body.empty());
    EXPECT_EQ(client_.CallTool("probe_members", {{"memberId", 3}})["structuredContent"]["balanceCents"], 300);
}

TEST_F(ToolServerTest, IdsComeBackInTheTypeTheyWereSentIn) {
    // 0 and "" are ids like any other and must not be taken for a missing one; 2.5 covers a number
    // that is no integer.
    for (const json& id : {json("q-7"), json(7), json(0), json(-3), json(""), json(2.5)}) {
        const json answer = client_.Request(id, "ping");
        EXPECT_EQ(answer["result"], json::object()) << id;
    }
}

// Two layers of refusal are told apart. A body that is no valid request gets HTTP 400, while a
// well-formed request with an unknown method or bad params gets 200 with the error inside the
// JSON-RPC answer.
TEST_F(ToolServerTest, RefusesWhatIsNoJsonRpcRequestWithTheProtocolsErrors) {
    struct Case {
        std::string body;
        int status;
        int code;
        json id;
    };
    // The id is echoed whenever a usable one can be read: the message without "jsonrpc" still gets
    // its "x" back. Broken JSON, a batch array, a bare string, and a null or object id are
    // answered with a null id.
    const std::vector<Case> cases = {
        {"{\"jsonrpc\":", 400, -32700, nullptr},
        {"", 400, -32700, nullptr},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", 400, -32600, nullptr},
        {R"("ping")", 400, -32600, nullptr},
        {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", 400, -32600, nullptr},
        {R"({"jsonrpc":"2.0","id":{"a":1},"method":"ping"})", 400, -32600, nullptr},
        {R"({"id":"x","method":"ping"})", 400, -32600, "x"},
        {R"({"jsonrpc":"1.0","id":9,"method":"ping"})", 400, -32600, 9},
        {R"({"jsonrpc":"2.0","id":9,"method":7})", 400, -32600, 9},
        {R"({"jsonrpc":"2.0","id":9})", 400, -32600, 9},
        {R"({"jsonrpc":"2.0","id":2,"method":"resources/list"})", 200, -32601, 2},
        {R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"no_such_tool"}})", 200, -32602, 3},
        {R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{}})", 200, -32602, 4},
        {R"({"jsonrpc":"2.0","id":"p","method":"ping","params":[1]})", 200, -32602, "p"},
    };
    for (const Case& c : cases) {
        auto a = client_.Post(c.body);
        ASSERT_TRUE(a) << c.body;
        EXPECT_EQ(a->status, c.status) << c.body;
        // With exceptions turned off, a body that is not JSON becomes a discarded value, so the
        // checks below report it instead of a throw ending the test.
        const json body = json::parse(a->body, nullptr, false);
        testing::ExpectJsonRpcAnswer(*a, body, c.id);
        EXPECT_EQ(body["error"]["code"], c.code) << c.body << " -> " << a->body;
    }
}

TEST_F(ToolServerTest, OnlyPostIsServedAndAnUnknownProtocolVersionIsRefused) {
    // The body is empty, which as a POST would be a 400 parse error, so a 405 shows that the
    // method is judged before the body.
    for (std::string_view method : {"GET", "DELETE", "PUT"}) {
        auto a = Send(method, "");
        ASSERT_TRUE(a) << method;
        EXPECT_EQ(a->status, 405) << method;
        EXPECT_EQ(a->Header("Allow"), "POST") << method;
        EXPECT_EQ(a->Header("Cache-Control"), "no-store") << method;
    }
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    // The header is stricter than "initialize": the same 2024-10-07 that is answered there with
    // the latest version is refused here with 400.
    EXPECT_EQ(Send("POST", ping, {{"MCP-Protocol-Version", "2024-10-07"}})->status, 400);
    EXPECT_EQ(Send("POST", ping, {{"MCP-Protocol-Version", "2025-06-18"}})->status, 200);
    EXPECT_EQ(Send("POST", ping)->status, 200) << "without the header 2025-03-26 is assumed";
}

TEST_F(ToolServerTest, ABodyOverOneMebibyteIsRefusedAndOneAtTheCapIsRead) {
    // 1,048,577 spaces are no JSON either, so 413 instead of 400 shows that the size is checked
    // before anything is parsed.
    auto over = Send("POST", std::string(kMaxBody + 1, ' '));
    ASSERT_TRUE(over);
    EXPECT_EQ(over->status, 413);
    EXPECT_EQ(over->Header("X-Content-Type-Options"), "nosniff");
    std::string padded = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    // JSON allows trailing white space, so padding with spaces brings the ping to exactly
    // 1,048,576 bytes and keeps it valid. The cap itself is still accepted.
    padded.resize(kMaxBody, ' ');
    auto at = Send("POST", padded);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->status, 200) << at->body;
}

TEST_F(ToolServerTest, ListsTheToolsSortedWithSchemasAndHints) {
    const json tools = client_.ListTools()["tools"];
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools[0]["name"], "get_nothing");
    EXPECT_EQ(tools[1]["name"], "probe_members");
    // Whole objects are compared, so an extra key fails as well: a tool without arguments lists no
    // "properties" at all and refuses additional ones.
    EXPECT_EQ(tools[0]["inputSchema"], json({{"$schema", "https://json-schema.org/draft/2020-12/schema"},
                                             {"type", "object"},
                                             {"additionalProperties", false}}));
    const json& probe = tools[1];
    EXPECT_EQ(probe["title"], "探测会员");
    EXPECT_EQ(probe["description"], "测试用的读工具");
    EXPECT_EQ(probe["annotations"], json({{"title", "探测会员"},
                                          {"readOnlyHint", true},
                                          {"destructiveHint", false},
                                          {"idempotentHint", true},
                                          {"openWorldHint", false}}));
    EXPECT_EQ(probe["inputSchema"]["properties"]["pageSize"],
              json({{"type", "integer"}, {"description", "每页条数，1-50；默认 20"}}));
    EXPECT_FALSE(probe["inputSchema"].contains("required")) << "every argument may be left out";
    // Arrays compare in order, so this pins the sequence of the output fields as well as their
    // being required.
    EXPECT_EQ(probe["outputSchema"]["required"], json({"page", "pageSize", "keyword", "balanceCents", "items"}));
}

// Out-of-range paging is corrected, not refused: page 0 becomes 1 and size 500 becomes 50. The
// answer reports the corrected values, so the client knows which page it holds.
TEST_F(ToolServerTest, ACallUsesThePageItActuallyServes) {
    const json out = client_.CallTool("probe_members", {{"page", 0}, {"pageSize", 500}})["structuredContent"];
    EXPECT_EQ(out["page"], 1);
    EXPECT_EQ(out["pageSize"], 50);
    EXPECT_EQ(out["items"], json::array()) << "lists are empty arrays, never null";
    const json defaults = client_.CallTool("probe_members")["structuredContent"];
    EXPECT_EQ(defaults["pageSize"], 20);
    // The sink holds other records too, which the loop skips. Without this flag the test would
    // pass even if no call had been logged.
    bool logged = false;
    for (const auto& r : probe_.logSink->Records()) {
        if (r["msg"] != "连接器工具调用") continue;
        logged = true;
        EXPECT_EQ(r["level"], "INFO");
        EXPECT_EQ(r["tool"], "probe_members");
        // How long a call takes varies from run to run, so only the form of DurationText's result
        // is checked, with each of its four units allowed.
        EXPECT_TRUE(std::regex_match(r["duration"].get<std::string>(), std::regex("[0-9.]+(ns|µs|ms|s)"))) << r.dump();
    }
    EXPECT_TRUE(logged);
}

TEST_F(ToolServerTest, ArgumentsThatBreakTheSchemaOrTheToolsRulesFailBeforeTheReader) {
    std::string han;
    // Fifty Han characters take 150 bytes in UTF-8, so this keyword passes only if the limit
    // counts characters. One more character makes 51 and is refused.
    for (int i = 0; i < 50; ++i) han += "会";
    struct Case {
        json arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{{"pageSize", "x"}}, "参数 pageSize 的类型不正确，应为整数"},
        {{{"memberId", -1}}, "参数 memberId 不能小于 0"},
        {{{"colour", "red"}}, "不支持参数 colour"},
        {json::array(), "参数的类型不正确，应为对象"},
        {{{"keyword", han + "员"}}, "关键词过长，最多 50 个字"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(client_.CallToolError("probe_members", c.arguments), c.message) << c.arguments;
    }
    // The reader was never reached, so both the schema checks and the tool's own keyword rule run
    // ahead of the query.
    EXPECT_EQ(probe_.reader->calls, 0);
    EXPECT_FALSE(probe_.Logged("连接器工具调用")) << "refused arguments are not logged";
    // White space is trimmed before counting: 54 characters are sent, 50 remain, and the trimmed
    // keyword is what comes back.
    EXPECT_EQ(client_.CallTool("probe_members", {{"keyword", "  " + han + "  "}})["structuredContent"]["keyword"], han);
}

TEST_F(ToolServerTest, TheReadersFailuresReachTheClientOnlyInTheToolsWords) {
    struct Case {
        Error error;
        std::string message;
        bool warned;
    };
    // Busy and pool timeout share one text, and the wrapped timeout shows that the match looks
    // through added context. The last case carries internal detail, a column name, that must be
    // replaced by the tool's own failure text.
    const std::vector<Case> cases = {
        {platform::sql::EngineFailure(platform::sql::ErrBusy, "database is locked"), "数据库忙，请稍后重试", true},
        {Error::Wrap("查询账单", platform::sql::ErrPoolTimeout), "数据库忙，请稍后重试", true},
        {ErrMemberNotFound, "会员不存在（可能已被删除）", false},
        {ErrStoreNotFound, "门店信息不存在，请检查系统初始化是否完成", true},
        {Error::WithDetail("数据库操作失败", "no such column: secret_internal"), std::string(testing::kProbeFailure), true},
    };
    for (const Case& c : cases) {
        // A fresh probe for each case keeps the log searches below from finding an earlier case's
        // lines.
        testing::ConnectorProbe probe;
        ASSERT_TRUE(probe.Start());
        probe.reader->answer = [&](uint64_t) -> Result<int64_t> { return Fail(c.error); };
        McpClient client(probe.port, probe.key);
        EXPECT_EQ(client.CallToolError("probe_members", {{"memberId", 1}}), c.message);
        // A missing member is an ordinary answer and stays at Info. The search needs the longer
        // warning text, since the Info text is its beginning.
        EXPECT_EQ(probe.Logged("连接器工具调用失败"), c.warned) << c.message;
        EXPECT_TRUE(probe.Logged("\"tool\":\"probe_members\"")) << "every reader call is logged";
        EXPECT_FALSE(probe.Logged(probe.key));
    }
}

// The 60-character keyword would break the 50-character rule, so getting the login text back
// proves that access is checked first.
TEST_F(ToolServerTest, ThePrecheckRefusesBeforeTheArgumentChecksAndIsNotLogged) {
    probe_.access = [] { return Fail("请先登录禾岚会员管理系统后再使用 AI 连接器"); };
    EXPECT_EQ(client_.CallToolError("probe_members", {{"keyword", std::string(60, 'k')}}),
              "请先登录禾岚会员管理系统后再使用 AI 连接器");
    probe_.manager->SetAccess(nullptr);
    EXPECT_EQ(client_.CallToolError("probe_members"), "AI 连接器尚未就绪，请重启应用后再试");
    // Access has to pass again before the reader is removed; otherwise the precheck would answer
    // and the missing reader would never be noticed.
    probe_.manager->SetAccess([] { return Ok(); });
    probe_.manager->SetReader(nullptr);
    EXPECT_EQ(client_.CallToolError("probe_members"), "AI 连接器数据源尚未就绪");
    // The fixture still holds the reader after the manager has let go of it, so its call count can
    // be read here.
    EXPECT_EQ(probe_.reader->calls, 0);
    EXPECT_FALSE(probe_.Logged("连接器工具调用"));
}

TEST(ToolServerOutput, AnAnswerThatBreaksItsOwnSchemaIsLoggedAndAnsweredWithTheToolsText) {
    Tool broken = testing::EmptyTool();
    broken.name = "broken_answer";
    // The run itself succeeds, but text under "page" does not fit the tool's output schema. The
    // check on the way out must turn this success into an error result.
    broken.run = [](Toolset&, const base::Context&, const json&) -> Result<nlohmann::ordered_json> {
        return nlohmann::ordered_json{{"page", "one"}};
    };
    ManagerOptions o;
    o.tools = [broken] { return std::vector<Tool>{broken}; };
    testing::ConnectorProbe probe(std::move(o));
    ASSERT_TRUE(probe.Start());
    McpClient client(probe.port, probe.key);
    EXPECT_EQ(client.CallToolError("broken_answer"), "读取失败");
    EXPECT_TRUE(probe.Logged("连接器工具输出不符合约定"));
}

TEST(ToolServerOutput, AThrowingToolEndsItsRequestWith500AndACrashRecordButNotTheEndpoint) {
    Tool throwing = testing::EmptyTool();
    throwing.name = "throwing";
    throwing.run = [](Toolset&, const base::Context&, const json&) -> Result<nlohmann::ordered_json> {
        throw std::runtime_error("boom");
    };
    ManagerOptions o;
    // The second tool is there to be called after the first has thrown, to show that the endpoint
    // still serves.
    o.tools = [throwing] { return std::vector<Tool>{throwing, testing::ProbeTool()}; };
    testing::ConnectorProbe probe(std::move(o));
    ASSERT_TRUE(probe.Start());
    McpClient client(probe.port, probe.key);
    RawClient c(probe.port);
    const std::string call = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"throwing"}})";
    // The key travels in the request target here, not in a header, so the log check below can show
    // that the crash record does not carry it.
    ASSERT_TRUE(c.Send(testing::McpRequestText(probe.port, {"key=" + probe.key, {}, call})));
    auto a = c.Read();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, 500);
    // The exception ends the whole request, so the answer is plain text and not a JSON-RPC error.
    EXPECT_EQ(a->body, "连接器内部错误\n");
    EXPECT_EQ(a->Header("Cache-Control"), "no-store");
    EXPECT_TRUE(probe.Logged("\"task\":\"connector-http\""));
    EXPECT_FALSE(probe.Logged(probe.key)) << "the crash record leaves the request's target out";
    // The default is true, so a result that lacks the flag fails the test too.
    EXPECT_FALSE(client.CallTool("probe_members").value("isError", true));
}

}  // namespace
}  // namespace tellam::infra::connector
