// Commissions against the real program without a display, as the trade
// records, the commission windows, the presets page and the till call them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tellam/seed_config.h"
#include "testing/program_process.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using testing::BridgedProgram;

// Drives commissions through the bridge: saved on a finished sale, kept as presets, and sent as a
// draft with a checkout or a recharge. SetUp leaves an admin logged in, one item priced at 10000
// fen and two employees looked up by name. Settings builds a request body, Newest fetches the
// trade a call has just booked, and Rows reduces its commission to tuples that can be compared.
// The tests then check that what is stored matches the request, follows the sale to its refund, or
// is refused without a new bill.
class ProgramCommission : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(p_.Start());
        p_.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
        p_.Ok("ConsumeItem", "Create", json::array({{{"name", "洗车"}, {"normalPrice", 10000}}}));
        item_ = p_.Ok("ConsumeItem", "List", json::array({json::object()}))["list"][0]["id"].get<uint64_t>();
        for (const char* name : {"张三", "李四"}) p_.Ok("Employee", "Create", json::array({{{"name", name}}}));
        const json listed = p_.Ok("Employee", "List", json::array({json::object()}));
        for (const auto& e : listed["list"]) staff_[e["name"].get<std::string>()] = e["id"].get<uint64_t>();
        ASSERT_EQ(staff_.size(), 2u);
    }

    // The newest trade of a type.
    json Newest(const std::string& type) {
        // Relies on the list putting the newest trade first, so one row is enough. With no trade
        // of the type, the failure is recorded and a JSON null returned.
        const json page = p_.Ok("Trade", "List", json::array({{{"type", type}, {"pageSize", 1}}}));
        EXPECT_EQ(page["list"].size(), 1u) << type;
        return page["list"].empty() ? json() : page["list"][0];
    }
    // (employee id, share, amount) of a trade's rows as its detail shows them.
    static std::vector<std::tuple<uint64_t, int64_t, int64_t>> Rows(const json& summary) {
        // Takes any object with an "employees" array, which fits both a trade's commission and the
        // GetCommissionSettings reply. The order is kept, so expected rows must be listed in the
        // stored order.
        std::vector<std::tuple<uint64_t, int64_t, int64_t>> out;
        for (const auto& e : summary["employees"]) out.emplace_back(e["employeeId"], e["shareBp"], e["commissionAmount"]);
        return out;
    }
    // The trade id is left out; the caller adds it before sending.
    json Settings(uint64_t zhang, uint64_t li, const std::string& mode, int64_t value) const {
        json r = {{"employeeIds", {zhang, li}},
                  {"commissionMode", mode},
                  {"performanceMode", "actual"},
                  {"shares", json::array({{{"employeeId", zhang}, {"shareBp", 6000}}, {{"employeeId", li}, {"shareBp", 4000}}})}};
        // The value goes into the one field its mode uses: 1000 with "ratio" means 10 %, while 800
        // with "fixed" means 800 fen.
        r[mode == "ratio" ? "commissionRateBp" : "fixedAmount"] = value;
        return r;
    }

    BridgedProgram p_;
    uint64_t item_ = 0;
    std::map<std::string, uint64_t> staff_;
};

TEST_F(ProgramCommission, ASavedCommissionIsCarriedToTheEarlierRefundAndClearedWithIt) {
    const uint64_t zhang = staff_["张三"], li = staff_["李四"];
    const json bill = p_.Ok("Bill", "Checkout",
                            json::array({{{"memberId", 0},
                                          {"items", json::array({{{"itemId", item_}, {"quantity", 1}}})},
                                          {"cashPay", 10000},
                                          {"payChannel", "cash"}}}));
    // Booked before any commission exists, so the refund can get its share only when the sale's
    // commission is saved later.
    p_.Ok("Bill", "Refund", json::array({{{"id", bill["id"]}, {"refundCash", 2500}}}));
    const uint64_t sale = Newest("consume")["id"], refund = Newest("refund")["id"];

    json save = Settings(zhang, li, "ratio", 1000);
    save["tradeId"] = sale;
    p_.Ok("Trade", "SaveCommissionSettings", json::array({save}));
    const json sold = p_.Ok("Trade", "Get", json::array({sale}))["commission"];
    // 1000 basis points of 10000 fen, then split 60/40 into 600 and 400.
    EXPECT_EQ(sold["commissionAmount"], 1000);
    EXPECT_EQ(Rows(sold), (std::vector<std::tuple<uint64_t, int64_t, int64_t>>{{zhang, 6000, 600}, {li, 4000, 400}}));
    // A quarter went back: −ScaleByBp(1000, 2500), split as the sale's shares.
    const json back = p_.Ok("Trade", "Get", json::array({refund}))["commission"];
    EXPECT_EQ(back["commissionAmount"], -250);
    EXPECT_EQ(Rows(back), (std::vector<std::tuple<uint64_t, int64_t, int64_t>>{{zhang, 6000, -150}, {li, 4000, -100}}));

    // Saving again replaces the first commission, and the refund must be worked out anew: a
    // quarter of 800 is 200, split into 120 and 80.
    save = Settings(zhang, li, "fixed", 800);
    save["tradeId"] = sale;
    p_.Ok("Trade", "SaveCommissionSettings", json::array({save}));
    const json fixedBack = p_.Ok("Trade", "Get", json::array({refund}))["commission"];
    EXPECT_EQ(fixedBack["commissionAmount"], -200);
    EXPECT_EQ(Rows(fixedBack), (std::vector<std::tuple<uint64_t, int64_t, int64_t>>{{zhang, 6000, -120}, {li, 4000, -80}}));
    // A refund's commission is derived from its sale, so it cannot be opened for editing by
    // itself.
    EXPECT_EQ(p_.Err("Trade", "GetCommissionSettings", json::array({refund}))["message"],
              "冲正记录不能单独设置提成，请修改原交易");

    p_.Ok("Trade", "ClearCommissionSettings", json::array({sale}));
    const json cleared = p_.Ok("Trade", "GetCommissionSettings", json::array({sale}));
    EXPECT_TRUE(cleared["commission"].is_null());
    // Clearing removes the amounts and shares but leaves the two employees assigned to the sale.
    EXPECT_EQ(Rows(cleared), (std::vector<std::tuple<uint64_t, int64_t, int64_t>>{{zhang, 0, 0}, {li, 0, 0}}));
    const json refundNow = p_.Ok("Trade", "Get", json::array({refund}));
    // Get leaves the key out when there is no commission, while GetCommissionSettings above
    // returns it as null.
    EXPECT_FALSE(refundNow.contains("commission"));
    for (const auto& e : refundNow["employees"]) EXPECT_TRUE(e.contains("employeeName"));
    // The refund, like the sale, keeps its employees after the commission is gone.
    EXPECT_EQ(refundNow["employees"].size(), 2u);
}

TEST_F(ProgramCommission, TheTwentyFirstPresetOfATypeIsRefusedWhileTheOtherTypeStillTakesOne) {
    // Twenty different values, 100 to 2000, fill the type. The 9900 tried next is new as well, so
    // its refusal comes from the count and not from a duplicate.
    for (int v = 1; v <= 20; ++v)
        p_.Ok("CommissionPreset", "Create", json::array({{{"type", "fixed"}, {"value", v * 100}}}));
    EXPECT_EQ(p_.Err("CommissionPreset", "Create", json::array({{{"type", "fixed"}, {"value", 9900}}}))["message"],
              "每类最多 20 个预设");
    p_.Ok("CommissionPreset", "Create", json::array({{{"type", "ratio"}, {"value", 500}}}));
    // Twenty fixed and one ratio: the refused preset was not stored, and the limit is counted per
    // type.
    EXPECT_EQ(p_.Ok("CommissionPreset", "List").size(), 21u);
    // An id of zero is treated as a missing id.
    EXPECT_EQ(p_.Err("CommissionPreset", "Delete", json::array({0}))["message"], "预设 ID 不能为空");
}

TEST_F(ProgramCommission, ASaleStoresTheDraftItsWindowPreviewedAndARefusedDraftWritesNothing) {
    const uint64_t zhang = staff_["张三"], li = staff_["李四"];
    // A member whose grant pays for one wash; the rest comes from the balance.
    const json level = p_.Ok("MemberLevel", "List")[0];
    const json member = p_.Ok("Member", "Create",
                              json::array({{{"nickname", "赠送会员"}, {"phone", "13900001234"}, {"levelId", level["id"]}}}));
    // The settings are read, changed in one field and saved back whole, so the other settings keep
    // their values.
    json pos = p_.Ok("Settings", "GetPosSettings");
    pos["giftItemEnabled"] = true;
    p_.Ok("Settings", "SavePosSettings", json::array({pos}));
    p_.Ok("Recharge", "Create",
          json::array({{{"memberId", member["id"]},
                        {"rechargeAmt", 50000},
                        {"payChannel", "cash"},
                        {"giftItems", json::array({{{"itemId", item_}, {"times", 1}}})}}}));

    json cart = {{"memberId", member["id"]}, {"items", json::array({{{"itemId", item_}, {"quantity", 3}}})}};
    const json priced = p_.Ok("Bill", "Calculate", json::array({cart}));
    // Guards the test's point: if the grant paid for nothing, the amounts below would agree
    // without covering that case.
    ASSERT_GT(priced["giftDeductAmt"].get<int64_t>(), 0);
    // The performance base is what the member pays plus what the grant covers. Both come from
    // Calculate, so the test does not assume the level's discount.
    const int64_t actual = priced["paidAmount"].get<int64_t>() + priced["giftDeductAmt"].get<int64_t>();

    json draft = {{"performanceMode", "actual"},
                  {"commissionMode", "ratio"},
                  {"commissionRateBp", 1234},
                  {"shares", json::array({{{"employeeId", zhang}, {"shareBp", 5000}}, {{"employeeId", li}, {"shareBp", 5000}}})}};
    // The preview has no sale to look at, so the base amount and the employees are added to the
    // draft. At checkout the bare draft travels inside the sale, and the employees stand beside
    // it.
    json preview = draft;
    preview["actualAmount"] = actual;
    preview["employeeIds"] = {zhang, li};
    const json previewed = p_.Ok("Trade", "PreviewCheckoutCommission", json::array({preview}));

    json sale = cart;
    // No cash is taken, so the balance must cover the rest. The 50000 fen recharged is more than
    // even three washes at full price, 30000.
    sale["cashPay"] = 0;
    sale["employeeIds"] = {zhang, li};
    json refused = draft;
    // The shares now add up to 5000 + 4000 = 9000 instead of 10000.
    refused["shares"][1]["shareBp"] = 4000;
    sale["commission"] = refused;
    // Read just before the refused checkout, so an unchanged total shows that no bill was left
    // behind.
    const int64_t billsBefore = p_.Ok("Bill", "List", json::array({json::object()}))["total"];
    EXPECT_EQ(p_.Err("Bill", "Checkout", json::array({sale}))["message"], "员工提成占比合计必须为 100%");
    EXPECT_EQ(p_.Ok("Bill", "List", json::array({json::object()}))["total"], billsBefore);

    // The sale is otherwise the same as the refused one, so the draft alone decides the outcome.
    sale["commission"] = draft;
    p_.Ok("Bill", "Checkout", json::array({sale}));
    const json stored = Newest("consume");
    EXPECT_EQ(stored["commission"]["performanceAmount"], previewed["performanceAmount"]);
    EXPECT_EQ(stored["commission"]["commissionAmount"], previewed["commissionAmount"]);
    // Must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(stored["commission"]["employees"].size(), previewed["employees"].size());
    for (size_t i = 0; i < previewed["employees"].size(); ++i) {
        EXPECT_EQ(stored["commission"]["employees"][i]["commissionAmount"], previewed["employees"][i]["commissionAmount"]);
    }

    // A recharge with a draft stores its rows in its own transaction.
    json recharge = {{"memberId", member["id"]}, {"rechargeAmt", 20000}, {"payChannel", "cash"}, {"employeeIds", {li}}};
    // A single employee takes the full 10000 basis points, so the fixed 300 fen arrives undivided.
    recharge["commission"] = {{"performanceMode", "actual"},
                              {"commissionMode", "fixed"},
                              {"fixedAmount", 300},
                              {"shares", json::array({{{"employeeId", li}, {"shareBp", 10000}}})}};
    p_.Ok("Recharge", "Create", json::array({recharge}));
    // The member's earlier recharge carried no draft; the newest one is the recharge just made.
    const json charged = Newest("recharge")["commission"];
    EXPECT_EQ(charged["commissionAmount"], 300);
    EXPECT_EQ(Rows(charged), (std::vector<std::tuple<uint64_t, int64_t, int64_t>>{{li, 10000, 300}}));
}

}  // namespace
}  // namespace tellam::app
