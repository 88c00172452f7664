/*
 * Exercises the commission methods of the trade controller on a SQLite database with real services
 * and repositories, while a fake window opener records what would be opened. The fixture adds two
 * employees and logs in account 1; its helpers write trades straight to the database and build
 * requests that pass the rules. Tests break one thing at a time and look at the error, the stored
 * rows, the window requests and the events. Event counts add up over a test, so the order of saves
 * and clears matters to the numbers expected.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/text.h"
#include "base/clock.h"
#include "controller/trade/trade_controller.h"
#include "model/employee.h"
#include "model/record_store.h"
#include "repository/staff/commission_preset_repository.h"
#include "repository/staff/employee_repository.h"
#include "repository/trade/trade_commission_repository.h"
#include "testing/controller_stack.h"
#include "testing/field_errors.h"
#include "testing/member_rows.h"
#include "testing/trade_rows.h"
#include "testing/window_fakes.h"

namespace tellam::controller {
namespace {

using base::FieldError;
using nlohmann::json;
using service::CheckoutCommissionPreviewRequest;
using service::TradeCommissionPreviewRequest;
using testing::FieldErrors;

using testing::Outcome;

class TradeCommissionMethodsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!s_.Open(testing::Engine::SQLite)) FAIL();
        auto& db = s_.tdb.db;
        auto trades = repository::NewTradeRepository(db);
        c_ = NewTradeController(
            service::NewTradeService(trades),
            service::NewTradeCommissionService(trades, repository::NewTradeCommissionRepository(db, base::SystemClock()),
                                               repository::NewEmployeeRepository(db, base::SystemClock()),
                                               repository::NewCommissionPresetRepository(db, base::SystemClock())),
            s_.guard, s_.validator, windows_, s_.events);
        // The employees are inserted in this order, and the checkout preview test relies on the
        // first having the smaller id.
        for (const char* name : {"小甲", "小乙"}) {
            model::Employee e;
            e.Name = name;
            e.LevelID = 1;
            ASSERT_TRUE(model::Insert(*db, e, base::SystemClock().Now()));
            employees_.push_back(e.ID);
        }
        s_.LogIn(1);
    }

    // Writes the row directly, so a test can have a trade of any type without going through a
    // sale. Member 0 is a walk-in customer, bill 0 leaves the trade without a bill, and the cash
    // is in fen, negative for money going out.
    uint64_t AddTrade(std::string_view type, uint64_t member, int64_t cash, uint64_t bill) {
        model::Trade t;
        t.Type = model::TradeAction(type);
        t.MemberID = member;
        t.CashDelta = cash;
        t.PayChannel = model::PayChannel("cash");
        if (bill != 0) t.BillID = bill;
        t.AdminID = 1;
        EXPECT_TRUE(model::Insert(*s_.tdb.db, t, base::SystemClock().Now()));
        return t.ID;
    }

    // A fixed commission for one employee who holds the whole share. Shares are in basis points,
    // so 10000 is 100% and the employee's part equals the amount passed in.
    TradeCommissionPreviewRequest FixedFor(uint64_t trade, int64_t amount) const {
        TradeCommissionPreviewRequest r;
        r.TradeID = trade;
        r.EmployeeIDs = {employees_[0]};
        r.CommissionMode = model::CommissionMode("fixed");
        r.PerformanceMode = model::CommissionPerformanceMode("actual");
        r.FixedAmount = amount;
        r.Shares = {{employees_[0], 10000}};
        return r;
    }

    // Member name, employees and commission are left empty because the rules allow that. Tests add
    // them when they need the full context.
    CheckoutCommissionWindowRequest WindowRequest() const {
        CheckoutCommissionWindowRequest r;
        r.RequestID = "abc123";
        r.Opener = "pos";
        r.Scene = model::CheckoutCommissionScene("checkout");
        r.ActualAmount = 5000;
        return r;
    }

    testing::ControllerStack s_;
    // Created with the fixture object, before SetUp hands it to the controller, so both look at
    // the same list of requests.
    std::shared_ptr<testing::FakeWindows> windows_ = std::make_shared<testing::FakeWindows>();
    std::shared_ptr<TradeController> c_;
    std::vector<uint64_t> employees_;
};

TEST_F(TradeCommissionMethodsTest, ACashierIsRefusedBeforeTheRequestIsLookedAt) {
    const uint64_t sale = AddTrade("consume", 0, 1000, 1);
    s_.LogIn(s_.AddAccount("cashier1", "cashier"));
    // Every request here is invalid as well.
    TradeCommissionPreviewRequest bad;
    bad.CommissionMode = model::CommissionMode("percent");
    CheckoutCommissionPreviewRequest badCheckout;
    badCheckout.ActualAmount = -1;
    CheckoutCommissionWindowRequest badWindow;
    badWindow.RequestID = "a-b";
    // The calls are wrapped in functions and run one by one in the loop, still under the cashier's
    // login. Clearing alone is given a real trade: without the role check it would succeed and
    // send an event, which the last expectation would catch.
    const std::vector<std::pair<const char*, std::function<Status()>>> calls = {
        {"OpenCommissionWindow", [&] { return c_->OpenCommissionWindow(0); }},
        {"OpenCheckoutCommissionWindow", [&] { return c_->OpenCheckoutCommissionWindow(badWindow); }},
        {"GetCommissionSettings", [&] { return Outcome(c_->GetCommissionSettings(0)); }},
        {"PreviewCommission", [&] { return Outcome(c_->PreviewCommission(bad)); }},
        {"PreviewCheckoutCommission", [&] { return Outcome(c_->PreviewCheckoutCommission(badCheckout)); }},
        {"SaveCommissionSettings", [&] { return c_->SaveCommissionSettings(bad); }},
        {"ClearCommissionSettings", [&] { return c_->ClearCommissionSettings(sale); }},
    };
    for (const auto& [name, call] : calls) {
        auto st = call();
        ASSERT_FALSE(st) << name;
        EXPECT_TRUE(st.error().SameIdentity(ErrManagerOnly)) << name << ": " << st.error().Text();
    }
    // A refusal must also leave no trace: no window asked for and no change announced.
    EXPECT_TRUE(windows_->requests.empty());
    EXPECT_TRUE(s_.Emitted("trade-commission-changed").empty());
}

TEST_F(TradeCommissionMethodsTest, RequestsAreCheckedByTheirRules) {
    const uint64_t sale = AddTrade("consume", 0, 1000, 1);
    TradeCommissionPreviewRequest repeated = FixedFor(sale, 100);
    // The shares still name the employee once, so the repeat in the employee list is the only
    // broken rule.
    repeated.EmployeeIDs = {employees_[0], employees_[0]};
    EXPECT_EQ(FieldErrors(c_->SaveCommissionSettings(repeated)).size(), 1u);
    EXPECT_EQ(FieldErrors(c_->SaveCommissionSettings(repeated)).front().Field, "employeeIds");
    // Two refused saves went before this, and neither may have written a part for the trade.
    EXPECT_TRUE(testing::TradePartsOf(*s_.tdb.db, sale).empty());

    TradeCommissionPreviewRequest empty;
    // Only the fields without a usable zero value are reported, in field order. The empty employee
    // list is not among them; for a save, the service refuses it later.
    EXPECT_EQ(FieldErrors(Outcome(c_->PreviewCommission(empty))),
              (std::vector<FieldError>{{"tradeId", "交易为必填字段"},
                                       {"commissionMode", "提成算法为必填字段"},
                                       {"performanceMode", "业绩金额口径为必填字段"}}));

    // Each id breaks a different rule: the hyphen is not alphanumeric, the blank is trimmed to
    // nothing and so is missing, and 65 characters exceed the limit of 64.
    for (const std::string& id : {std::string("a-b"), std::string(" "), std::string(65, 'x')}) {
        auto r = WindowRequest();
        r.RequestID = id;
        auto errors = FieldErrors(c_->OpenCheckoutCommissionWindow(r));
        ASSERT_EQ(errors.size(), 1u) << id;
        EXPECT_EQ(errors[0].Field, "requestId") << id;
    }
    auto trimmed = WindowRequest();
    // Spaces are not alphanumeric either, so this passes only because the controller trims before
    // it validates.
    trimmed.RequestID = "  abc123 ";
    trimmed.Opener = " pos ";
    EXPECT_TRUE(c_->OpenCheckoutCommissionWindow(trimmed));

    EXPECT_TRUE(Outcome(c_->GetCommissionSettings(0)).error().SameIdentity(ErrTradeIDRequired));
    EXPECT_TRUE(c_->ClearCommissionSettings(0).error().SameIdentity(ErrTradeIDRequired));
    EXPECT_TRUE(c_->OpenCommissionWindow(0).error().SameIdentity(ErrTradeIDRequired));
}

TEST_F(TradeCommissionMethodsTest, SettingsNameTheMemberAndNeverSendNullEmployees) {
    const uint64_t named = testing::InsertMember(*s_.tdb.db, "13800000001", 0, "王五");
    const uint64_t unnamed = testing::InsertMember(*s_.tdb.db, "13800000002", 0, "");
    struct Case {
        uint64_t member;
        const char* name;
    };
    // The name falls back in steps: the member's name, then the phone number when the name is
    // empty, then the walk-in label when there is no member.
    for (const Case& c : {Case{named, "王五"}, Case{unnamed, "13800000002"}, Case{0, "散客"}}) {
        auto s = c_->GetCommissionSettings(AddTrade("consume", c.member, 800, 0));
        ASSERT_TRUE(s) << s.error().Text();
        const json j = *s;
        EXPECT_EQ(j["memberName"], c.name);
        // A trade without employees answers an empty list, while a commission that was never set
        // answers null. The page can tell the two apart and loop over the list without a check.
        EXPECT_EQ(j["employees"], json::array());
        EXPECT_TRUE(j["commission"].is_null());
        EXPECT_EQ(j["actualAmount"], 800);
    }
    // Both trades move money out but are refused for different reasons: the refund as a reversal,
    // the withdrawal because its type earns no commission.
    auto refund = c_->GetCommissionSettings(AddTrade("refund", 0, -100, 0));
    EXPECT_TRUE(refund.error().SameIdentity(service::ErrReversalCommission));
    auto withdrawal = c_->GetCommissionSettings(AddTrade("withdrawal", named, -100, 0));
    EXPECT_TRUE(withdrawal.error().SameIdentity(service::ErrTradeTypeNoCommission));
}

TEST_F(TradeCommissionMethodsTest, SaveAndClearAnnounceTheChangeAndClearingNothingStillDoes) {
    const uint64_t sale = AddTrade("consume", 0, 6000, 1);
    // The trade has no settings yet. Clearing still succeeds and sends the first of the three
    // events counted below; the save and the second clear send the others.
    ASSERT_TRUE(c_->ClearCommissionSettings(sale));
    EXPECT_EQ(s_.Emitted("trade-commission-changed").size(), 1u);

    ASSERT_TRUE(c_->SaveCommissionSettings(FixedFor(sale, 300)));
    auto s = c_->GetCommissionSettings(sale);
    ASSERT_TRUE(s);
    const json j = *s;
    EXPECT_EQ(j["commission"]["commissionAmount"], 300);
    EXPECT_EQ(j["commission"]["employees"][0]["commissionAmount"], 300);
    // The account recorded as the setter comes from the session, not from the request.
    EXPECT_EQ(testing::TradeCommissionOf(*s_.tdb.db, sale)->SetByID, 1u);

    ASSERT_TRUE(c_->ClearCommissionSettings(sale));
    const json cleared = *c_->GetCommissionSettings(sale);
    EXPECT_TRUE(cleared["commission"].is_null());
    // Clearing removes the commission but keeps the employee on the trade, now with a share of 0.
    EXPECT_EQ(cleared["employees"][0]["shareBp"], 0);
    EXPECT_EQ(s_.Emitted("trade-commission-changed").size(), 3u);
    for (const auto& e : s_.Emitted("trade-commission-changed")) EXPECT_EQ(e.data, true);

    // A refused plan sends nothing.
    TradeCommissionPreviewRequest noStaff = FixedFor(sale, 300);
    // Such a request passes the field rules and is refused by the service. The event is sent only
    // after a successful save, so the count stays at 3.
    noStaff.EmployeeIDs.clear();
    noStaff.Shares.clear();
    EXPECT_TRUE(c_->SaveCommissionSettings(noStaff).error().SameIdentity(service::ErrNoCommissionEmployee));
    EXPECT_EQ(s_.Emitted("trade-commission-changed").size(), 3u);
}

TEST_F(TradeCommissionMethodsTest, ACheckoutPreviewGoesByTheActualAmountAndZeroIsAllowed) {
    CheckoutCommissionPreviewRequest r;
    // Given in reverse on purpose, to show that the answer does not follow the order of the
    // request.
    r.EmployeeIDs = {employees_[1], employees_[0]};
    r.CommissionMode = model::CommissionMode("ratio");
    r.PerformanceMode = model::CommissionPerformanceMode("actual");
    // 1000 basis points are 10%: 4321 fen give 432.1, cut to 432, and two equal shares of 5000
    // give 216 each.
    r.CommissionRateBp = 1000;
    r.Shares = {{employees_[0], 5000}, {employees_[1], 5000}};
    r.ActualAmount = 4321;
    const json p = *c_->PreviewCheckoutCommission(r);
    EXPECT_EQ(p["performanceAmount"], 4321);
    EXPECT_EQ(p["commissionAmount"], 432);
    // In the plan's order, by employee id.
    EXPECT_EQ(p["employees"], json::array({{{"employeeId", employees_[0]}, {"commissionAmount", 216}},
                                           {{"employeeId", employees_[1]}, {"commissionAmount", 216}}}));
    // Zero is within the amount's range and is not treated as missing, so the preview works and
    // every amount becomes 0.
    r.ActualAmount = 0;
    const json zero = *c_->PreviewCheckoutCommission(r);
    EXPECT_EQ(zero["performanceAmount"], 0);
    EXPECT_EQ(zero["commissionAmount"], 0);
}

TEST_F(TradeCommissionMethodsTest, TheWindowsOfOneTradeShareAKindAndTheCheckoutWindowCarriesItsContext) {
    const uint64_t sale = AddTrade("consume", 0, 1000, 1);
    ASSERT_TRUE(c_->OpenCommissionWindow(sale));
    ASSERT_TRUE(c_->OpenCommissionWindow(sale));
    // The controller does not filter repeats; it asks twice. The equal kind lets the window pool
    // recognise the second request as the same window.
    ASSERT_EQ(windows_->requests.size(), 2u);
    const std::string n = std::to_string(sale);
    EXPECT_EQ(testing::Fields(windows_->requests[0]), testing::Fields(windows_->requests[1]));
    const auto& w = windows_->requests[0];
    EXPECT_EQ(w.Kind, "trade-commission-" + n);
    EXPECT_EQ(w.Route, "/trade-commission/" + n);
    EXPECT_EQ(w.Title, "提成设置 · #" + n);
    EXPECT_EQ(std::tuple(w.Width, w.Height, w.MinWidth, w.MinHeight), std::tuple(680, 618, 560, 500));
    EXPECT_TRUE(w.SwitchEvent.empty());
    EXPECT_TRUE(w.ReuseEvent.empty());
    EXPECT_FALSE(w.Present);

    auto req = WindowRequest();
    // The outer blanks are trimmed and the inner one stays. The ampersand, the equals sign and the
    // blank would break up the query if they went into the route unencoded.
    req.MemberName = " 张&三 =a b ";
    req.EmployeeIDs = {employees_[0]};
    // In order: performance mode and amount, commission mode, rate, fixed amount and shares. With
    // a fixed commission of 500 fen the rate stays 0.
    req.Commission = service::PrepaidCommissionInput{model::CommissionPerformanceMode("actual"), 0,
                                                    model::CommissionMode("fixed"), 0, 500, {{employees_[0], 10000}}};
    ASSERT_TRUE(c_->OpenCheckoutCommissionWindow(req));
    const auto& cw = windows_->requests.back();
    EXPECT_EQ(cw.Kind, "checkout-commission");
    EXPECT_EQ(cw.Title, "提成设置 · 本单");
    const std::string prefix = "/checkout-commission?ctx=";
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    ASSERT_EQ(cw.Route.rfind(prefix, 0), 0u) << cw.Route;
    const std::string encoded = cw.Route.substr(prefix.size());
    EXPECT_EQ(encoded.find_first_of("&= "), std::string::npos) << encoded;
    auto decoded = base::PercentDecode(encoded, true);
    ASSERT_TRUE(decoded);
    // Compared as text, so the order of the keys counts as well. It must be the order in which the
    // request declares its fields; a JSON object that sorts its keys would fail here.
    EXPECT_EQ(*decoded,
              R"({"requestId":"abc123","opener":"pos","scene":"checkout","actualAmount":5000,"memberName":"张&三 =a b",)"
              R"("employeeIds":[)" + std::to_string(employees_[0]) +
                  R"(],"commission":{"performanceMode":"actual","performanceAmount":0,"commissionMode":"fixed",)"
                  R"("commissionRateBp":0,"fixedAmount":500,"shares":[{"employeeId":)" +
                  std::to_string(employees_[0]) + R"(,"shareBp":10000}]}})");

    // The request is valid, so the missing application is the only reason left for the refusal.
    windows_->ready = false;
    EXPECT_TRUE(c_->OpenCheckoutCommissionWindow(WindowRequest()).error().SameIdentity(ErrAppNotReady));
}

TEST_F(TradeCommissionMethodsTest, AContextThatIsNotTextCannotBeEncoded) {
    CheckoutCommissionWindowRequest r = WindowRequest();
    // These two bytes can never occur in UTF-8, so the JSON library throws when it writes the
    // text. The route function turns that into an error and lets no exception out.
    r.MemberName = "\xff\xfe";
    auto route = CheckoutCommissionRoute(r);
    ASSERT_FALSE(route);
    // Only the beginning is compared, because the cause after the colon is worded by the JSON
    // library.
    EXPECT_EQ(route.error().Text().rfind("编码提成上下文失败: ", 0), 0u) << route.error().Text();
}

}  // namespace
}  // namespace tellam::controller
