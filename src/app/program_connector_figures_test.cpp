// The figures and catalogue tools in the running program: registered, behind
// the desktop login, and reading the shop's own rows through the real wiring.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>

#include "infra/connector/json_schema.h"
#include "tellam/build_info.h"
#include "tellam/seed_config.h"
#include "testing/free_port.h"
#include "testing/mcp_client.h"
#include "testing/program_process.h"
#include "testing/temp_dir.h"

namespace tellam::app {
namespace {

using json = nlohmann::json;

// Calls the figures and catalogue tools of a running program through an MCP client and checks the
// answers against the shop's data. SetUp starts the program with the connector but does not log
// in, so the test can first see the refusal. Answer is the common path for successful calls: it
// calls the tool, checks the result against the published schema and returns the structured
// content.
class ProgramConnectorFigures : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(p_.StartServingConnector(port_, key_)); }

    // The tool's answer, checked against the output schema the tool list publishes.
    json Answer(std::string_view tool, const json& args = json::object()) {
        const json r = client_.CallTool(tool, args);
        // A reply without the flag counts as an error, so a tool must say outright that it
        // succeeded.
        EXPECT_FALSE(r.value("isError", true)) << tool << ": " << r.dump();
        // The tool list is fetched on the first answer and kept for the later ones in the same
        // test.
        if (schemas_.empty()) {
            for (const auto& t : client_.ListTools()["tools"]) schemas_[t["name"]] = t["outputSchema"];
        }
        // No value means the content fits; otherwise the violation appears in the failure message.
        const auto bad = infra::connector::SchemaViolation(nlohmann::ordered_json(schemas_[std::string(tool)]), r["structuredContent"]);
        EXPECT_EQ(bad, std::nullopt) << tool;
        return r["structuredContent"];
    }

    // Port and key must stay declared above the client, which is built from them in declaration
    // order.
    const int port_ = testing::FreeLoopbackPort();
    const std::string key_ = "tl_programFiguresKey0123456789abcdefghijklmnopq";
    testing::BridgedProgram p_;
    testing::McpClient client_{port_, key_};
    std::map<std::string, json> schemas_;
};

TEST_F(ProgramConnectorFigures, TheToolsAnswerTheShopsOwnRowsOnceTheManagerIsLoggedIn) {
    EXPECT_EQ(client_.CallToolError("get_system_info"), "请先登录禾岚会员管理系统后再使用 AI 连接器");
    p_.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
    p_.Ok("ConsumeItem", "Create", json::array({{{"name", "洗车"}, {"normalPrice", 4000}}}));

    const json info = Answer("get_system_info");
    EXPECT_EQ(info["app"], json({{"name", "禾岚会员管理系统"}, {"version", build::kVersion}, {"platform", "linux"},
                                 {"debug", false}}));
    EXPECT_EQ(Answer("list_consume_items")["items"][0]["normalPriceCents"], 4000);
    const json summary = Answer("get_business_summary");
    // Without dates the summary covers a single day, hence one row of daily cash.
    EXPECT_EQ(summary["startDate"], summary["endDate"]);
    EXPECT_EQ(summary["dailyCash"].size(), 1u);
    EXPECT_EQ(Answer("list_timed_service_tables"), json({{"total", 0}, {"items", json::array()}}));
    // A page size above the limit is cut to 50 and reported as such, not refused.
    EXPECT_EQ(Answer("list_timed_services", {{"pageSize", 500}})["pageSize"], 50);
    EXPECT_EQ(client_.CallToolError("get_member_period_summary", {{"memberId", 999}}), "会员不存在（可能已被删除）");
}

}  // namespace
}  // namespace tellam::app
