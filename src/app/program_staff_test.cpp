// The staff screens' calls against the real program without a display, as
// the pages make them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "infra/logger/logger.h"
#include "base/clock.h"
#include "infra/sqlite/sqlite.h"
#include "model/trade.h"
#include "repository/trade/trade_commission_repository.h"
#include "tellam/seed_config.h"
#include "testing/program_process.h"
#include "testing/trade_rows.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using testing::BridgedProgram;
using testing::TradePart;

// Relies on a data folder with no levels but the built-in one: the list sizes of 1 and then 2 hold
// only while nothing else creates a level first.
TEST(ProgramStaff, TheDefaultLevelStaysAndALevelInUseIsRefusedWithItsCount) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    p.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));

    const json fresh = p.Ok("EmployeeLevel", "List");
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0]["name"], "普通员工");
    EXPECT_EQ(fresh[0]["isDefault"], true);
    // No employee has been created yet, so this refusal comes from the level being the default one
    // and not from its being in use.
    EXPECT_EQ(p.Err("EmployeeLevel", "Delete", json::array({fresh[0]["id"]}))["message"],
              "默认职级不可删除，可先改名或保留");

    p.Ok("EmployeeLevel", "Create", json::array({{{"name", "技师"}, {"desc", ""}}}));
    const json levels = p.Ok("EmployeeLevel", "List");
    ASSERT_EQ(levels.size(), 2u);
    // The new level is expected after the default one, which is why index 1 supplies the id used
    // from here on.
    EXPECT_EQ(levels[1]["isDefault"], false);
    const json tech = levels[1]["id"];
    for (const char* name : {"张三", "李四", "王五"}) {
        p.Ok("Employee", "Create", json::array({{{"name", name}, {"levelId", tech}}}));
    }
    // Only the ending is compared, so the wording before the count may change. The refusal also
    // keeps the level in place for the name lookup below.
    const std::string refused = p.Err("EmployeeLevel", "Delete", json::array({tech}))["message"];
    EXPECT_TRUE(refused.ends_with("（3 名）")) << refused;

    // The keyword is the pinyin initials of 张三; 李四 (ls) and 王五 (ww) do not match, which leaves one
    // row.
    const json listed = p.Ok("Employee", "List", json::array({{{"keyword", "zs"}}}));
    EXPECT_EQ(listed["total"], 1);
    EXPECT_EQ(listed["list"][0]["levelName"], "技师");
}

// The sale's trade of `type` as the ledger lists it to a manager.
json OnlyTrade(BridgedProgram& p, std::string_view type) {
    const json page = p.Ok("Trade", "List", json::array({{{"type", type}}}));
    EXPECT_EQ(page["total"], 1) << type;
    // An empty list gives a null value, so a first row that is not there is never indexed.
    return page["list"].empty() ? json() : page["list"][0];
}

// Keeps the order of the answer, so comparing the result checks the order as well as the names.
std::vector<std::string> NamesOf(const json& employees) {
    std::vector<std::string> out;
    for (const auto& e : employees) out.push_back(e["employeeName"]);
    return out;
}

// The sale and refund go through the bridge, the commission is then written straight into the
// running program's database, and the result is read back both ways.
TEST(ProgramStaff, ACashiersSaleNamesItsStaffAndItsRefundFollowsTheCommissionSetLater) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    const json admin = {{"username", "admin"}, {"password", build::kInitialAdminPassword}};
    p.Ok("Admin", "Login", json::array({admin}));
    p.Ok("Admin", "Create", json::array({{{"username", "cashier1"}, {"password", "cash-123"}, {"role", "cashier"}}}));
    p.Ok("ConsumeItem", "Create", json::array({{{"name", "洗车"}, {"normalPrice", 10000}}}));
    const json item = p.Ok("ConsumeItem", "List", json::array({json::object()}))["list"][0]["id"];
    for (const char* name : {"张三", "李四"}) p.Ok("Employee", "Create", json::array({{{"name", name}}}));
    const json staff = p.Ok("Employee", "List", json::array({json::object()}))["list"];
    ASSERT_EQ(staff.size(), 2u);
    // Takes the list to be in creation order, 张三 before 李四; the expected names and rows below
    // depend on it.
    const uint64_t zhang = staff[0]["id"], li = staff[1]["id"];

    // Attribution alone needs no manager; the cashier names both, the
    // second one first.
    p.Ok("Admin", "Login", json::array({{{"username", "cashier1"}, {"password", "cash-123"}}}));
    const json bill = p.Ok("Bill", "Checkout", json::array({{{"memberId", 0},
                                                             {"items", json::array({{{"itemId", item}, {"quantity", 1}}})},
                                                             {"cashPay", 10000},
                                                             {"payChannel", "cash"},
                                                             {"employeeIds", json::array({li, zhang})}}}));
    ASSERT_TRUE(bill.is_object());
    p.Ok("Admin", "Login", json::array({admin}));
    p.Ok("Bill", "Refund", json::array({{{"id", bill["id"]}, {"refundCash", 3000}}}));

    const json sale = OnlyTrade(p, "consume");
    const json refund = OnlyTrade(p, "refund");
    // The order of the employee list, although the sale named 李四 first. The refund request named
    // nobody, so its names come from the sale.
    const std::vector<std::string> both{"张三", "李四"};
    EXPECT_EQ(NamesOf(sale["employees"]), both);
    EXPECT_EQ(NamesOf(refund["employees"]), both);
    // Without a commission the key is absent altogether, not null or zero.
    EXPECT_FALSE(sale.contains("commission"));
    EXPECT_FALSE(refund.contains("commission"));

    // The program's own data file, beside the running program.
    auto db = infra::sqlite::Open(infra::logger::NewDiscard(), p.Process().DataDir() / "data.db");
    ASSERT_TRUE(db) << db.error().Text();
    const uint64_t saleID = sale["id"], refundID = refund["id"];
    // Each part is employee, share and commission amount: naming staff already stores their rows,
    // with zeros until a commission is set.
    const std::vector<TradePart> unpaid{{zhang, 0, 0}, {li, 0, 0}};
    EXPECT_EQ(testing::TradePartsOf(**db, saleID, testing::RowOrder::ByEmployee), unpaid);
    EXPECT_EQ(testing::TradePartsOf(**db, refundID, testing::RowOrder::ByEmployee), unpaid);
    EXPECT_FALSE(testing::TradeCommissionOf(**db, saleID));
    EXPECT_FALSE(testing::TradeCommissionOf(**db, refundID));

    // A manager sets 15 % on the sale afterwards; the refund of 30.00 of
    // the 100.00 follows in the same save.
    auto stored = model::FindByID<model::Trade>(**db, saleID);
    // The first test is that the query succeeded, the second that it found a row; both must hold
    // before the double dereference below.
    ASSERT_TRUE(stored && *stored);
    model::TradeCommission c;
    c.CommissionMode = model::CommissionMode(model::CommissionMode::kRatio);
    c.PerformanceMode = model::CommissionPerformanceMode(model::CommissionPerformanceMode::kActual);
    c.PerformanceAmount = 10000;
    c.CommissionRateBp = 1500;
    // Rates and shares are in basis points: 10000 fen × 1500 / 10000 = 1500, and each half share
    // of 5000 gives 750.
    c.CommissionAmount = 1500;
    std::vector<model::TradeEmployee> rows(2);
    rows[0].EmployeeID = zhang, rows[0].EmployeeName = "张三", rows[0].ShareBp = 5000, rows[0].CommissionAmount = 750;
    rows[1].EmployeeID = li, rows[1].EmployeeName = "李四", rows[1].ShareBp = 5000, rows[1].CommissionAmount = 750;
    // Only the sale is passed in, so whatever the refund shows afterwards was derived by this
    // call.
    ASSERT_TRUE(repository::NewTradeCommissionRepository(*db, base::SystemClock())->Save(&**stored, c, rows, 1));

    const json mirrored = p.Ok("Trade", "Get", json::array({refundID}));
    ASSERT_TRUE(mirrored.contains("commission")) << mirrored.dump();
    EXPECT_EQ(mirrored["commission"]["commissionMode"], "ratio");
    // The refund's share of the sale with its sign turned: 3000 of 10000 gives -3000, and 15 % of
    // that is -450.
    EXPECT_EQ(mirrored["commission"]["performanceAmount"], -3000);
    EXPECT_EQ(mirrored["commission"]["commissionAmount"], -450);
    // The shares are carried over unscaled; only the amounts shrink, -450 × 5000 / 10000 = -225
    // each.
    const std::vector<TradePart> scaled{{zhang, 5000, -225}, {li, 5000, -225}};
    EXPECT_EQ(testing::TradePartsOf(**db, refundID, testing::RowOrder::ByEmployee), scaled);
}

}  // namespace
}  // namespace tellam::app
