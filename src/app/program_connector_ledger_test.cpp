// The ledger tools in the running program, on both engines: a manager logged
// in at the desk reads the ledger through the connector, and loses it at the
// very next call once account 1 has made that manager a cashier, with
// nobody logging in again.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/clock.h"
#include "infra/logger/logger.h"
#include "infra/sqlite/sqlite.h"
#include "repository/admin/admin_repository.h"
#include "service/admin/admin_service.h"
#include "tellam/seed_config.h"
#include "testing/free_port.h"
#include "testing/mcp_client.h"
#include "testing/test_database.h"
#include "testing/mysql_test_db.h"
#include "testing/program_mysql.h"
#include "testing/program_process.h"
#include "testing/temp_dir.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using testing::BridgedProgram;
using testing::Engine;

constexpr const char* kRefused = "请使用店长或超管账号登录后使用 AI 连接器";

class ProgramConnectorLedger : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (GetParam() == Engine::MySQL) {
            TL_SKIP_WITHOUT_MYSQL();
            auto db = testing::ProgramMySQL::Create();
            ASSERT_TRUE(db) << db.error().Text();
            mysql_ = std::move(*db);
        }
        // Only this program serves the connector; a second desk started
        // later by the test does not.
        ASSERT_TRUE(p_.StartServingConnector(port_, key_));
    }

    // Account 1 makes the account a cashier, as the account screen does, at
    // another desk: on MySQL a second program over the same database, on
    // SQLite (one program a data file) the account service over the running
    // program's own file.
    void DemoteAtAnotherDesk(uint64_t account) {
        if (GetParam() == Engine::MySQL) {
            BridgedProgram other;
            ASSERT_TRUE(other.Start());
            other.LogIn("admin", build::kInitialAdminPassword);
            other.Ok("Admin", "UpdateRole", json::array({{{"adminId", account}, {"role", "cashier"}}}));
            EXPECT_EQ(other.Terminate(), 0);
            return;
        }
        auto db = infra::sqlite::Open(infra::logger::NewDiscard(), p_.Process().DataDir() / "data.db");
        ASSERT_TRUE(db) << db.error().Text();
        auto admins = service::NewAdminService(repository::NewAdminRepository(*db, base::SystemClock()));
        auto st = admins->UpdateRole(account, model::Role(model::Role::kCashier), 1);
        ASSERT_TRUE(st) << st.error().Text();
        (*db)->Close();
    }

    const int port_ = testing::FreeLoopbackPort();
    const std::string key_ = "tl_ledgerTestKey0123456789abcdefghijklmnopqrstuv";
    std::unique_ptr<testing::ProgramMySQL> mysql_;
    BridgedProgram p_;
};

TEST_P(ProgramConnectorLedger, ADemotedManagerLosesTheLedgerAtTheNextCallWithoutANewLogin) {
    p_.LogIn("admin", build::kInitialAdminPassword);
    p_.Ok("MemberLevel", "Save", json::array({{{"levels", json::array({{{"name", "普通"}, {"discount", 10000}}})}}}));
    const json level = p_.Ok("MemberLevel", "List")[0]["id"];
    const json member =
        p_.Ok("Member", "Create", json::array({{{"nickname", "张三"}, {"phone", "13800001111"}, {"levelId", level}}}))["id"];
    p_.Ok("Recharge", "Create",
          json::array({{{"memberId", member}, {"rechargeAmt", 20000}, {"giftAmt", 2000}, {"payChannel", "wechat"}}}));
    p_.Ok("Admin", "Create", json::array({{{"username", "manager1"}, {"password", "secret1"}, {"role", "manager"}}}));
    p_.Ok("Admin", "Logout");
    const uint64_t manager = p_.LogIn("manager1", "secret1")["id"];

    testing::McpClient client(port_, key_);
    // The ledger tools are listed as read tools.
    const json listed = client.ListTools();
    int ledgerTools = 0;
    for (const json& t : listed["tools"]) {
        const std::string name = t["name"];
        if (!(name.ends_with("_bills") || name.ends_with("_recharges") || name.ends_with("_trades") ||
              name == "list_withdrawals")) {
            continue;
        }
        ++ledgerTools;
        EXPECT_EQ(t["annotations"], json({{"title", t["title"]},
                                          {"readOnlyHint", true},
                                          {"destructiveHint", false},
                                          {"idempotentHint", true},
                                          {"openWorldHint", false}}))
            << name;
        EXPECT_EQ(t["outputSchema"]["$schema"], "https://json-schema.org/draft/2020-12/schema") << name;
    }
    EXPECT_EQ(ledgerTools, 7);

    const json args = {{"memberId", member}};
    const json trades = client.CallTool("list_member_trades", args)["structuredContent"];
    EXPECT_EQ(trades["total"], 1);
    ASSERT_EQ(trades["items"].size(), 1u) << trades.dump();
    const json& row = trades["items"][0];
    EXPECT_EQ(row["type"], "recharge");
    EXPECT_EQ(row["memberNickname"], "张三");
    EXPECT_EQ(row["balanceDeltaCents"], 22000);
    EXPECT_EQ(row["rechargeAmtCents"], 20000);
    EXPECT_EQ(row["giftAmtCents"], 2000);
    EXPECT_TRUE(row["billId"].is_null());
    EXPECT_EQ(row["payChannel"], "wechat");
    EXPECT_EQ(row["adminName"], "管理员");

    // A bad argument is a tool error in Chinese and leaves the ledger as it was.
    const json before = client.CallTool("list_recharges")["structuredContent"];
    EXPECT_EQ(client.CallToolError("list_bills", {{"pageSize", "x"}}), "参数 pageSize 的类型不正确，应为整数");
    EXPECT_EQ(client.CallTool("list_recharges")["structuredContent"], before);

    DemoteAtAnotherDesk(manager);
    if (HasFatalFailure()) return;
    EXPECT_EQ(client.CallToolError("list_member_trades", args), kRefused);
    EXPECT_EQ(client.CallToolError("list_recharges"), kRefused);
    // Still the manager's own desktop login: the refusal came from the stored role.
    EXPECT_EQ(p_.Ok("Admin", "GetInfo")["username"], "manager1");
}

INSTANTIATE_TEST_SUITE_P(Engines, ProgramConnectorLedger, ::testing::Values(Engine::SQLite, Engine::MySQL),
                         [](const auto& info) { return std::string(testing::EngineName(info.param)); });

}  // namespace
}  // namespace tellam::app
