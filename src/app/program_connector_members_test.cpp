// The member tools in the running program, on both engines: members made at
// the desk are found through the connector, the search's % and _ match
// themselves only, and every answer fits the schema the tool list publishes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "infra/connector/json_schema.h"
#include "tellam/seed_config.h"
#include "testing/free_port.h"
#include "testing/mcp_client.h"
#include "testing/mysql_test_db.h"
#include "testing/program_mysql.h"
#include "testing/program_process.h"
#include "testing/temp_dir.h"
#include "testing/test_database.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using testing::BridgedProgram;
using testing::Engine;

// Runs one scenario per database engine against a started program. Members and levels are written
// through the bridge on p_, the way the desk writes them, and read back through the connector by
// client_, so each expectation crosses both ways in. SetUp logs in and gathers the output schemas
// by tool name before the test body runs; Call then holds every successful answer to the schema of
// its tool, while refusals go through the client's own error call.
class ProgramConnectorMembers : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (GetParam() == Engine::MySQL) {
            TL_SKIP_WITHOUT_MYSQL();
            auto db = testing::ProgramMySQL::Create();
            ASSERT_TRUE(db) << db.error().Text();
            mysql_ = std::move(*db);
        }
        ASSERT_TRUE(p_.StartServingConnector(port_, key_));
        p_.Ok("Admin", "Login",
              json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
        const json listed = client_.ListTools();
        for (const json& t : listed["tools"]) {
            // The client hands back plain json while the map holds ordered_json, so the schema is
            // carried across as text.
            schemas_[t["name"].get<std::string>()] = nlohmann::ordered_json::parse(t["outputSchema"].dump());
        }
    }

    // The answer of a call that must succeed, held to the published schema.
    json Call(const std::string& tool, const json& args = json::object()) {
        const json r = client_.CallTool(tool, args);
        // An answer without an isError flag counts as a failure here, because the default is true.
        EXPECT_FALSE(r.value("isError", true)) << tool << ": " << r.dump();
        const json out = r.value("structuredContent", json());
        // Checked before the lookup below, since operator[] would quietly add an empty schema for
        // a tool that was not listed.
        EXPECT_TRUE(schemas_.count(tool)) << tool << " is not listed";
        if (auto bad = infra::connector::SchemaViolation(schemas_[tool], out))
            ADD_FAILURE() << tool << ": " << *bad;
        return out;
    }

    static std::vector<std::string> Nicknames(const json& page) {
        std::vector<std::string> out;
        for (const json& m : page["items"]) out.push_back(m["nickname"]);
        return out;
    }

    const int port_ = testing::FreeLoopbackPort();
    const std::string key_ = "tl_membersTestKey0123456789abcdefghijklmnopqrstu";
    // Declared before p_, so the program is destroyed first and its database after it. Stays null
    // on SQLite.
    std::unique_ptr<testing::ProgramMySQL> mysql_;
    BridgedProgram p_;
    // Built from port_ and key_, which must therefore stay declared above it.
    testing::McpClient client_{port_, key_};
    std::map<std::string, nlohmann::ordered_json> schemas_;
};

TEST_P(ProgramConnectorMembers, MembersMadeAtTheDeskAreFoundWithPercentAndUnderscoreMatchingThemselves) {
    p_.Ok("MemberLevel", "Save",
          json::array({{{"levels", json::array({{{"name", "普通"}, {"discount", 10000}},
                                                {{"name", "金卡"}, {"discount", 9500}}})}}}));
    const json levels = p_.Ok("MemberLevel", "List");
    // Relies on List giving the levels back in the order they were saved: 普通 at 0, 金卡 at 1.
    const json gold = levels[1]["id"];
    auto create = [&](const std::string& nickname, const std::string& phone, const json& level) -> uint64_t {
        return p_.Ok("Member", "Create",
                     json::array({{{"nickname", nickname}, {"phone", phone}, {"levelId", level}}}))["id"];
    };
    const uint64_t lin = create("林_晓", "13800001111", levels[0]["id"]);
    create("林大晓", "13800002222", gold);
    create("满100%送", "13900003333", gold);

    // As wildcards, _ and % would each match all three nicknames; taken literally, each occurs in
    // exactly one.
    EXPECT_EQ(Nicknames(Call("search_members", {{"keyword", "_"}})), std::vector<std::string>{"林_晓"});
    EXPECT_EQ(Nicknames(Call("search_members", {{"keyword", "%"}})), std::vector<std::string>{"满100%送"});
    // Without a keyword only the level filters: 林大晓 and 满100%送 are gold, 林_晓 is not.
    EXPECT_EQ(Call("search_members", {{"levelId", gold}, {"sortBy", "balance"}})["total"], 2);

    const json member = Call("get_member", {{"id", lin}})["member"];
    EXPECT_EQ(member["phone"], "13800001111");
    EXPECT_EQ(member["level"]["name"], "普通");
    EXPECT_TRUE(member["lastConsumeAt"].is_null());

    const json overview = Call("get_member_overview", {{"memberId", lin}});
    EXPECT_EQ(overview["counts"], json({{"bills", 0}, {"recharges", 0}, {"trades", 0}, {"points", 0}}));
    EXPECT_EQ(overview["recentBills"], json::array());
    EXPECT_EQ(Call("list_member_points", {{"memberId", lin}})["items"], json::array());

    const json listed = Call("list_member_levels")["levels"];
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1]["memberCount"], 2);
    const json stats = Call("get_member_stats");
    EXPECT_EQ(stats["total"], 3);
    EXPECT_EQ(stats["byLevel"].size(), 2u) << "every member has a level";

    EXPECT_EQ(client_.CallToolError("get_member", {{"id", lin + 100}}), "会员不存在（可能已被删除）");
    // Sort names are case-sensitive: balance was accepted above, Balance is refused even though
    // the keyword would find members.
    EXPECT_EQ(client_.CallToolError("search_members", {{"sortBy", "Balance"}, {"keyword", "林"}}),
              "排序字段不支持：可用 createdAt、lastConsumeAt、lastRechargeAt、balance");
}

// The engine's name becomes the suffix of the test name, so a failure shows which database it
// happened on.
INSTANTIATE_TEST_SUITE_P(Engines, ProgramConnectorMembers, ::testing::Values(Engine::SQLite, Engine::MySQL),
                         [](const auto& info) { return std::string(testing::EngineName(info.param)); });

}  // namespace
}  // namespace tellam::app
