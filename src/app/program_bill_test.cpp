// The bills' calls against the real program without a display, as the till
// and the bills page make them.
#include <gtest/gtest.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "tellam/seed_config.h"
#include "testing/program_process.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using testing::BridgedProgram;

// Each test gets its own fixture, and so its own started program with an admin logged in and two
// items on sale. Calls go over the bridge as JSON arrays of arguments, so a request object is
// wrapped in a one-element array. A failed ASSERT in SetUp keeps the test body from running.
class ProgramBill : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(p_.Start());
        LogIn("admin", build::kInitialAdminPassword);
        for (auto [name, price] : {std::pair{"洗车", 4000}, std::pair{"打蜡", 2550}}) {
            p_.Ok("ConsumeItem", "Create", json::array({{{"name", name}, {"normalPrice", price}}}));
        }
        // The ids are read back, not assumed. Their order matters: WalkIn takes one of the first
        // and two of the second, so 洗车 must be listed before 打蜡 for the total of 9100; the other
        // way round it would be 2550 + 2 * 4000 = 10550.
        const json listed = p_.Ok("ConsumeItem", "List", json::array({json::object()}));
        for (const auto& it : listed["list"]) items_.push_back(it["id"].get<uint64_t>());
        ASSERT_EQ(items_.size(), 2u);
    }

    // Replaces the current login: later calls through p_ run with this account's rights.
    void LogIn(const std::string& user, const std::string& password) {
        p_.Ok("Admin", "Login", json::array({{{"username", user}, {"password", password}}}));
    }
    json WalkIn(int64_t cash) const {
        return {{"memberId", 0},
                {"items", json::array({{{"itemId", items_[0]}, {"quantity", 1}}, {{"itemId", items_[1]}, {"quantity", 2}}})},
                {"cashPay", cash},
                {"payChannel", "alipay"}};
    }
    // Reads the reported total, not the length of the returned page.
    int64_t BillCount() { return p_.Ok("Bill", "List", json::array({json::object()}))["total"].get<int64_t>(); }
    // Every text the program put on the clipboard, in order.
    std::vector<std::string> Clipboard() {
        httplib::Client client(p_.Url());
        auto r = client.Get("/bridge/test/clipboard", {{"Authorization", "Bearer " + p_.Token()}});
        std::vector<std::string> out;
        // A failed request marks the test as failed even where the caller expects an empty
        // clipboard, so the empty result cannot pass for a real one.
        if (!r || r->status != 200) {
            ADD_FAILURE() << "clipboard aid: " << (r ? std::to_string(r->status) : httplib::to_string(r.error()));
            return out;
        }
        const json answer = json::parse(r->body);
        for (const auto& t : answer["texts"]) out.push_back(t["text"]);
        return out;
    }

    BridgedProgram p_;
    std::vector<uint64_t> items_;
};

TEST_F(ProgramBill, AWalkInBillIsRefundedOnceAndThenNeitherRefundedNorCancelled) {
    // Prices the sale with no cash entered; the amount due, 4000 + 2 * 2550 = 9100, is then what
    // Checkout is paid.
    const json priced = p_.Ok("Bill", "Calculate", json::array({WalkIn(0)}));
    ASSERT_EQ(priced["paidAmount"], 4000 + 2 * 2550);
    EXPECT_EQ(priced["giftItems"], json::array());

    const json bill = p_.Ok("Bill", "Checkout", json::array({WalkIn(priced["paidAmount"])}));
    ASSERT_TRUE(bill.is_object());
    EXPECT_EQ(bill["balancePay"], 0);
    EXPECT_EQ(bill["cashPay"], 9100);
    EXPECT_EQ(bill["payChannel"], "alipay");
    EXPECT_EQ(bill["status"], "normal");
    EXPECT_TRUE(bill["cancelAdmin"].is_null());
    EXPECT_EQ(bill["items"].size(), 2u);
    const json id = bill["id"];
    // The sale's message went to the clipboard; a walk-in has no WeChat ID.
    const std::vector<std::string> afterSale = Clipboard();
    ASSERT_EQ(afterSale.size(), 1u);

    // Only 1000 of the 9100 is given back, yet the bill counts as refunded: a second refund and a
    // cancellation are both turned down.
    p_.Ok("Bill", "Refund", json::array({{{"id", id}, {"refundCash", 1000}}}));
    EXPECT_EQ(p_.Err("Bill", "Refund", json::array({{{"id", id}, {"refundCash", 1000}}}))["message"], "该笔账单已退款");
    EXPECT_EQ(p_.Err("Bill", "Cancel", json::array({{{"id", id}, {"remark", "顾客反悔"}}}))["message"],
              "已退款的账单不可撤销");
    const json refunded = p_.Ok("Bill", "Get", json::array({id}));
    EXPECT_EQ(refunded["status"], "refund");
    EXPECT_EQ(refunded["refundCash"], 1000);

    const json text = p_.Ok("Bill", "CopyMessage", json::array({id}));
    ASSERT_TRUE(text.is_string());
    const std::vector<std::string> copied = Clipboard();
    // The list is cumulative: one text from the sale and one from CopyMessage, so the refund in
    // between added none.
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(copied.back(), text.get<std::string>());

    EXPECT_EQ(p_.Err("Bill", "Get", json::array({0}))["message"], "账单ID不能为空");
    // Zero for page and page size is accepted and still returns the bill.
    const json page = p_.Ok("Bill", "List", json::array({{{"page", 0}, {"pageSize", 0}, {"status", "refund"}}}));
    ASSERT_EQ(page["list"].size(), 1u);
    EXPECT_EQ(page["list"][0]["id"], id);
}

TEST_F(ProgramBill, ACashierMayNameStaffButNotSetTheirCommission) {
    p_.Ok("Admin", "Create",
          json::array({{{"username", "cashier1"}, {"password", "cash-123"}, {"role", "cashier"}}}));
    p_.Ok("Employee", "Create", json::array({{{"name", "张三"}}}));
    const json employee = p_.Ok("Employee", "List", json::array({json::object()}))["list"][0]["id"];
    // From here on the cashier is the one selling; the account and the employee had to be created
    // while the admin was logged in.
    LogIn("cashier1", "cash-123");

    json sale = WalkIn(9100);
    sale["employeeIds"] = json::array({employee});
    sale["commission"] = {{"performanceMode", "actual"},
                          {"commissionMode", "fixed"},
                          {"fixedAmount", 500},
                          {"shares", json::array({{{"employeeId", employee}, {"shareBp", 10000}}})}};
    EXPECT_EQ(p_.Err("Bill", "Checkout", json::array({sale}))["message"], "仅店长可使用该功能");
    // The refusal comes before any effect: no bill is stored and no message is copied.
    EXPECT_EQ(BillCount(), 0);
    EXPECT_TRUE(Clipboard().empty());

    // Only the commission goes; employeeIds stays, which shows that naming staff was not the
    // reason for the refusal.
    sale.erase("commission");
    const json bill = p_.Ok("Bill", "Checkout", json::array({sale}));
    ASSERT_TRUE(bill.is_object());
    EXPECT_EQ(bill["admin"]["username"], "cashier1");
    EXPECT_EQ(BillCount(), 1);
}

}  // namespace
}  // namespace tellam::app
