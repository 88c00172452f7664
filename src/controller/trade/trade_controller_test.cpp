/*
 * Tests the trade controller through its public methods, on a test controller stack with fake
 * windows and with the database engine as the test parameter. The fixture stores two trades that
 * the tests share: a member's checkout with attribution and a commission, and a walk-in sale with
 * attribution only. The tests read them back through List and Get, often as JSON, because a
 * missing key and a null are different answers to a page. Set-up ends logged in as account 1; a
 * test that needs another account, or none, changes the login itself.
 */
#include "controller/trade/trade_controller.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/clock.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "repository/trade/trade_repository.h"
#include "testing/controller_stack.h"
#include "testing/field_errors.h"
#include "testing/member_rows.h"
#include "testing/trade_rows.h"
#include "testing/window_fakes.h"

namespace tellam::controller {
namespace {

using namespace std::chrono_literals;
using base::FieldError;
using nlohmann::json;
using testing::Outcome;
using testing::FieldErrors;

// A request with only what `set` fills in.
template <class Set>
service::TradeListRequest Request(Set set) {
    service::TradeListRequest r;
    set(r);
    return r;
}

class TradeControllerTest : public ::testing::TestWithParam<testing::Engine> {
protected:
    void SetUp() override {
        if (!s_.Open(GetParam())) return;
        db_ = s_.tdb.db;
        windows_ = std::make_shared<testing::FakeWindows>();
        c_ = NewTradeController(service::NewTradeService(repository::NewTradeRepository(db_)), nullptr, s_.guard,
                                s_.validator, windows_, s_.events);
        member_ = testing::InsertMember(*db_, "13800001111", 0, "张三");
        // The member's checkout, with two employees and a commission.
        sold_ = AddTrade("consume", member_, "wechat");
        // Employee 8 goes in before employee 2, so the order 2, 8 that the tests expect cannot
        // come from insertion order. The shares 4000 and 6000 add up to 10000, and the amounts 400
        // and 600 to the commission of 1000 stored below.
        testing::InsertTradeEmployee(*db_, sold_, 8, "小八", 4000, 400);
        testing::InsertTradeEmployee(*db_, sold_, 2, "小二", 6000, 600);
        model::TradeCommission cm;
        cm.TradeID = sold_;
        cm.CommissionMode = model::CommissionMode("ratio");
        cm.PerformanceMode = model::CommissionPerformanceMode("actual");
        // The three numbers agree with each other: 10000 at a rate of 1000 in 10000 gives 1000.
        // They are stored as written here, so a changed rate needs a changed amount, here and in
        // the employees' parts.
        cm.PerformanceAmount = 10000;
        cm.CommissionRateBp = 1000;
        cm.CommissionAmount = 1000;
        cm.SetAt = model::LocalMidnight(2026, 3, 10) + 9h;
        cm.SetByID = 1;
        EXPECT_TRUE(model::Insert(*db_, cm, base::SystemClock().Now()));
        // A walk-in sale with attribution but no commission, stored without
        // a channel as old rows are.
        walkIn_ = AddTrade("consume", 0, "");
        testing::InsertTradeEmployee(*db_, walkIn_, 5, "小五", 10000, 0);
        s_.LogIn(1);
    }

    // Stores one trade and returns the ID that Insert filled in. The counter bills_ gives both the
    // bill ID and the hour passed to Insert: the first call gets bill 1 at 01:00, the second bill
    // 2 at 02:00. The tests rely on these numbers, so a new call placed before the existing ones
    // shifts them.
    uint64_t AddTrade(std::string type, uint64_t member, std::string channel) {
        model::Trade t;
        t.Type = model::TradeAction(type);
        t.MemberID = member;
        t.CashDelta = 10000;
        // An empty channel goes in as cash first, and the UPDATE below then blanks the column
        // directly, past the model.
        t.PayChannel = model::PayChannel(channel.empty() ? "cash" : channel);
        t.BillID = ++bills_;
        t.AdminID = 1;
        EXPECT_TRUE(model::Insert(*db_, t, model::LocalMidnight(2026, 3, 10) + std::chrono::hours(bills_)));
        if (channel.empty()) {
            EXPECT_TRUE(db_->Exec("UPDATE `trades` SET `pay_channel` = '' WHERE `id` = ?", {t.ID}));
        }
        return t.ID;
    }

    // The page's JSON of every listed trade by id.
    std::map<uint64_t, json> Listed() {
        // An empty request passes validation and brings both trades. If List fails, the failure is
        // recorded and the map stays empty, which the size check in the commission test then
        // catches.
        auto page = c_->List({});
        EXPECT_TRUE(page) << page.error().Text();
        std::map<uint64_t, json> out;
        if (page)
            for (const auto& t : page->List) out[t.ID] = json(t);
        return out;
    }

    testing::ControllerStack s_;
    std::shared_ptr<platform::sql::DB> db_;
    std::shared_ptr<testing::FakeWindows> windows_;
    std::shared_ptr<TradeController> c_;
    uint64_t member_ = 0;
    uint64_t sold_ = 0;
    uint64_t walkIn_ = 0;
    uint64_t bills_ = 0;
};

// Whether a commission shows depends on two things, the reader's account and the presence of a
// commission row, so each account reads both trades.
TEST_P(TradeControllerTest, CommissionIsShownOnlyToManagersAndOnlyWhereThereIsOne) {
    const uint64_t cashier = s_.AddAccount("cashier1", "cashier");
    const uint64_t manager = s_.AddAccount("manager1", "manager");
    struct Case {
        const char* who;
        uint64_t account;
        bool sees;
    };
    for (const Case& c : {Case{"account 1", 1, true}, Case{"a manager", manager, true},
                          Case{"a cashier", cashier, false}}) {
        s_.LogIn(c.account);
        auto listed = Listed();
        ASSERT_EQ(listed.size(), 2u) << c.who;
        // This looks for the key itself: for a cashier the JSON must have no commission entry at
        // all, not one that is null.
        EXPECT_EQ(listed[sold_].contains("commission"), c.sees) << c.who;
        EXPECT_FALSE(listed[walkIn_].contains("commission")) << c.who << ": a trade without a commission row";
        // Attribution is no secret: everybody sees who served.
        EXPECT_EQ(listed[sold_]["employees"],
                  json::parse(R"([{"employeeId":2,"employeeName":"小二"},{"employeeId":8,"employeeName":"小八"}])"))
            << c.who;
        // Get is checked as well as List, so that a commission withheld from the list cannot show
        // up in the detail.
        auto one = c_->Get(sold_);
        ASSERT_TRUE(one) << one.error().Text();
        EXPECT_EQ(json(*one).contains("commission"), c.sees) << c.who << " on Get";
    }

    s_.LogIn(1);
    // Read again as account 1, because the loop ended with the cashier logged in. The expected
    // object ties the set-up together: set at midnight plus 9 hours, 1000 in total, split 600 to
    // 400 by the shares 6000 and 4000, employees in ID order.
    const json commission = Listed()[sold_]["commission"];
    EXPECT_EQ(commission, json::parse(R"({"commissionMode":"ratio","performanceMode":"actual",
        "performanceAmount":10000,"commissionRateBp":1000,"commissionAmount":1000,
        "setAt":"2026-03-10T09:00:00+08:00","employees":[
        {"employeeId":2,"employeeName":"小二","shareBp":6000,"commissionAmount":600},
        {"employeeId":8,"employeeName":"小八","shareBp":4000,"commissionAmount":400}]})"));
}

TEST_P(TradeControllerTest, ATradeReadsAsThePagesExpectIt) {
    auto got = c_->Get(walkIn_);
    ASSERT_TRUE(got) << got.error().Text();
    // As j is const, looking up a key cannot add it as null. The null checks below therefore need
    // rechargeId and timesCardId to be written out in the JSON.
    const json j = json(*got);
    EXPECT_EQ(j["memberId"], 0);
    EXPECT_EQ(j["member"], json::parse(R"({"id":0,"nickname":"","phone":""})")) << "a walk-in customer";
    EXPECT_EQ(j["payChannel"], "cash") << "stored without a channel";
    // The walk-in sale is the second AddTrade call of the set-up, hence bill 2.
    EXPECT_EQ(j["billId"], 2);
    EXPECT_TRUE(j["rechargeId"].is_null());
    EXPECT_TRUE(j["timesCardId"].is_null());
    EXPECT_EQ(j["admin"]["username"], "admin");

    auto sold = c_->Get(sold_);
    ASSERT_TRUE(sold);
    EXPECT_EQ(sold->Member.Nickname, "张三");
    EXPECT_EQ(sold->Member.Phone, "13800001111");
    EXPECT_EQ(sold->PayChannel, "wechat");

    // A count-card use shows the card's name and detail split off its snapshot.
    model::Trade card;
    card.Type = model::TradeAction("times_card_consume");
    card.MemberID = member_;
    card.CardDelta = 3000;
    card.TimesCardID = 12;
    // The split falls at the first dot with spaces around it. The dot inside the second half has
    // none, so that half stays whole as the detail, and the name keeps its number.
    card.CardDesc = "洗车卡 #12 · 10次·1个月卡";
    card.AdminID = 1;
    ASSERT_TRUE(model::Insert(*db_, card, base::SystemClock().Now()));
    auto used = c_->Get(card.ID);
    ASSERT_TRUE(used) << used.error().Text();
    EXPECT_EQ(used->CardName, "洗车卡 #12");
    EXPECT_EQ(used->CardDetail, "10次·1个月卡");
    EXPECT_EQ(used->TimesCardID, 12u);
}

TEST_P(TradeControllerTest, ListFiltersAndChecksItsRequest) {
    // The walk-in row holds an empty channel, yet the cash filter has to find it, in line with how
    // it is shown. The member's checkout was paid by wechat and stays out.
    auto cash = c_->List(Request([](auto& r) { r.PayChannel = model::PayChannel("cash"); }));
    ASSERT_TRUE(cash) << cash.error().Text();
    ASSERT_EQ(cash->Total, 1);
    EXPECT_EQ(cash->List[0].ID, walkIn_);

    auto byKeyword = c_->List(Request([](auto& r) { r.Keyword = "  张三 "; }));
    ASSERT_TRUE(byKeyword) << byKeyword.error().Text();
    ASSERT_EQ(byKeyword->List.size(), 1u) << "the keyword is trimmed";
    EXPECT_EQ(byKeyword->List[0].ID, sold_);

    // No match is a success with a total of 0, and the list must be an empty JSON array, not null,
    // so that a page can loop over it.
    auto none = c_->List(Request([](auto& r) { r.Type = model::TradeAction("withdrawal"); }));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Total, 0);
    EXPECT_EQ(json(*none)["list"], json::array());

    // Each field set here breaks its own rule, some by just one: a page size of 101 against 100, a
    // keyword of 51 characters against 50. The answer must name all six fields at once, in this
    // order, and not stop at the first.
    service::TradeListRequest bad;
    bad.Page = -1;
    bad.PageSize = 101;
    bad.Type = model::TradeAction("gift");
    bad.PayChannel = model::PayChannel("card");
    bad.Keyword = std::string(51, 'a');
    bad.StartDate = "2026/03/01";
    EXPECT_EQ(FieldErrors(Outcome(c_->List(bad))),
              (std::vector<FieldError>{
                  {"page", "页码最小只能为1"},
                  {"pageSize", "每页条数必须小于或等于100"},
                  {"type", "类型必须是[recharge recharge_cancel consume consume_cancel refund withdrawal "
                           "times_card_open times_card_consume]中的一个"},
                  {"payChannel", "收款方式必须是[cash wechat alipay bank]中的一个"},
                  {"keyword", "搜索关键词长度不能超过50个字符"},
                  {"startDate", "起始日期的格式必须是YYYY-MM-DD"},
              }));
}

TEST_P(TradeControllerTest, TheDetailWindowIsOneATradeAndOnlyForAnExistingTrade) {
    ASSERT_TRUE(c_->OpenDetailWindow(sold_));
    ASSERT_EQ(windows_->requests.size(), 1u);
    // The window's key and route both carry the trade ID, so two trades get two windows while a
    // second request for one trade repeats the same key.
    WindowRequest want = PopupRequest("trade-detail-" + std::to_string(sold_), "/trade-detail/" + std::to_string(sold_),
                                      "交易详情 · #" + std::to_string(sold_), {720, 700, 640, 600}, "trade-detail");
    EXPECT_EQ(testing::Fields(windows_->requests[0]), testing::Fields(want));

    // The request still reaches the pool and is recorded, which makes it the second one, but the
    // caller is told of success.
    windows_->opens = false;
    EXPECT_TRUE(c_->OpenDetailWindow(sold_)) << "a window the pool could not make is logged there";

    // An unknown trade and a shell that is not ready both fail before a request is made. The final
    // count of 2 covers just the two earlier calls for the existing trade.
    EXPECT_EQ(c_->OpenDetailWindow(9999).error().Text(), "交易记录不存在");
    windows_->ready = false;
    EXPECT_EQ(c_->OpenDetailWindow(sold_).error().Text(), "应用尚未就绪");
    EXPECT_EQ(windows_->requests.size(), 2u);
}

TEST_P(TradeControllerTest, EveryMethodNeedsALoginAndAnID) {
    EXPECT_EQ(c_->Get(0).error().Text(), "交易记录ID不能为空");
    EXPECT_EQ(c_->OpenDetailWindow(0).error().Text(), "交易记录ID不能为空");
    EXPECT_EQ(c_->Get(9999).error().Text(), "交易记录不存在");

    // From here on nobody is logged in. The calls below also carry bad input, a page size of 101
    // or an ID of 0, so getting the login error shows that the login is checked before the
    // arguments.
    ASSERT_TRUE(s_.session->Clear());
    const std::vector<std::pair<const char*, std::function<Status()>>> calls = {
        {"List", [&] { return Outcome(c_->List(Request([](auto& r) { r.PageSize = 101; }))); }},
        {"Get", [&] { return Outcome(c_->Get(0)); }},
        {"OpenDetailWindow", [&] { return c_->OpenDetailWindow(0); }},
    };
    for (const auto& [name, call] : calls) {
        Status st = call();
        ASSERT_FALSE(st) << name;
        EXPECT_EQ(st.error().Text(), "未登录") << name;
    }
    EXPECT_TRUE(windows_->requests.empty());
}

// Parameterized tests run only once they are instantiated; this supplies the engines that GetParam
// hands to SetUp.
TL_INSTANTIATE_FOR_ENGINES(TradeControllerTest);

}  // namespace
}  // namespace tellam::controller
