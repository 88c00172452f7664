/*
 * Runs RechargeService against a migrated database, with a clock and a config that the tests
 * change while the service is in use. The fixture builds the service and one member; a test then
 * sends a request through Create or Cancel and checks both the returned value and the rows it
 * reads back. For refusals the tests compare row counts, and where it matters the balance or
 * status, to show that nothing moved. Amounts are in fen throughout. The suite is parameterised,
 * so the tests run through the instantiation at the end.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/clock.h"
#include "infra/config/keys.h"
#include "model/dates.h"
#include "model/employee.h"
#include "model/point_record.h"
#include "model/record_store.h"
#include "model/trade.h"
#include "service/recharge/recharge_service.h"
#include "testing/gift_rows.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/recharge_rows.h"
#include "testing/temp_config.h"
#include "testing/trade_rows.h"

namespace tellam::service {
namespace {

using model::Recharge;
using model::TimePoint;
using namespace std::chrono_literals;

// A fixed time on a whole second, so that a stored CreatedAt can be compared exactly and the ages
// in the cancel test are exact to the nanosecond.
const TimePoint kNow = model::LocalMidnight(2026, 3, 10) + 15h;

// A point rule that runs a step while the recharge is between its checks
// and its transaction, and awards nothing.
class SteppingRule final : public pointrule::Strategy {
public:
    // Create looks up the member first, then calculates the points, and only then opens its
    // transaction, which is why a point rule can act in that gap. The method is const, yet `step`
    // may change the database, because calling a const std::function is allowed.
    std::optional<pointrule::Award> Calculate(const pointrule::Context&) const override {
        if (step) step();
        return std::nullopt;
    }
    // The same event that Create passes to the registry when it asks for the awards of a recharge.
    pointrule::Event Event() const override { return pointrule::Event(pointrule::kEventRecharge); }
    std::string Rule() const override { return "stepping"; }

    // May stay empty: Calculate tests it first, since calling an empty std::function throws.
    std::function<void()> step;
};

class RechargeServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database the fixture stops here, with svc_ still null and member_ still
        // 0.
        if (!Ready()) return;
        clock_.Set(kNow);
        svc_ = testing::NewRechargeStack(tdb_.db, clock_, config_.cfg);
        // The tests count on this member starting with a balance and points of 0, as the totals
        // they expect are those of their own recharges alone.
        member_ = testing::InsertMember(db(), "13800000001", 0, "小李");
    }

    platform::sql::DB& db() { return *tdb_.db; }
    // Deleted rows are included because the last test still reads the balance of a member it has
    // deleted.
    model::Member Member(uint64_t id) {
        return model::FindByID<model::Member>(db(), id, model::Scope::WithDeleted).value().value();
    }
    // PackID stays 0, which makes Create use these amounts. A test that sets PackID afterwards
    // turns them into values to be ignored.
    RechargeCreateRequest Custom(int64_t amount, int64_t gift = 0) {
        RechargeCreateRequest in;
        in.MemberID = member_;
        in.RechargeAmt = amount;
        in.GiftAmt = gift;
        return in;
    }
    // For requests that must succeed, booked by account 1. A failure is recorded without ending
    // the test, as the ASSERT macros need a function returning void; the caller then goes on with
    // an empty result whose record ID is 0.
    RechargeCreateResult Create(const RechargeCreateRequest& in) {
        auto r = svc_->Create(in, 1);
        EXPECT_TRUE(r) << r.error().Text();
        return r ? *r : RechargeCreateResult{};
    }
    // One sum over the four tables: 0 means that each is empty, and an unchanged sum that no row
    // was added. An update does not show here, so balances and statuses are checked separately.
    int64_t Written() {
        return testing::CountRows(db(), "recharges") + testing::CountRows(db(), "trades") +
               testing::CountRows(db(), "point_records") + testing::CountRows(db(), "gift_grants");
    }

    // Declared before svc_ and so destroyed after it: the service keeps a reference to this clock,
    // not a copy. That is also why a later Set moves the service's own "now".
    base::FakeClock clock_;
    testing::TempConfig config_;
    std::shared_ptr<RechargeService> svc_;
    uint64_t member_ = 0;
};

TEST_P(RechargeServiceTest, ACustomRechargeAwardsPointsAndAnswersWhatItWrote) {
    RechargeCreateRequest in = Custom(12345, 500);
    in.Remark = "  老客户 ";
    const RechargeCreateResult out = Create(in);
    // 12345 fen are 123.45 yuan, and the part below a whole yuan is dropped: 123 points.
    EXPECT_EQ(out.Answer.PointsAwarded, 123) << "one point a yuan, the gift earns none";
    EXPECT_EQ(out.MemberNickname, "小李");
    EXPECT_EQ(out.MemberPhone, "13800000001");
    EXPECT_TRUE(out.GiftItems.empty());
    EXPECT_NE(out.Record.ID, 0u);
    EXPECT_EQ(out.Record.RechargeAmt, 12345);
    EXPECT_EQ(out.Record.GiftAmt, 500);
    EXPECT_EQ(out.Record.PayChannel, "cash") << "an empty channel is cash";
    EXPECT_EQ(out.Record.Remark, "  老客户 ") << "stored as given";
    EXPECT_EQ(out.Record.CreatedAt, kNow);
    EXPECT_EQ(out.Record.Member.ID, 0u) << "as written, without relations";

    const auto points = model::Select<model::PointRecord>(db(), "`recharge_id` = ?", {out.Record.ID}).value();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].Rule, "recharge_at_par");
    EXPECT_EQ(points[0].BaseAmount, 12345);
    EXPECT_EQ(Member(member_).Points, 123);
    // Unlike the points, the balance takes in the gift: 12345 + 500 = 12845.
    EXPECT_EQ(Member(member_).Balance, 12845);

    // Reading the recharge back loads its relations, which the record returned by Create lacks.
    auto read = svc_->GetByID(out.Record.ID);
    ASSERT_TRUE(read) << read.error().Text();
    EXPECT_EQ(read->Member.Nickname, "小李");
    EXPECT_EQ(read->Admin.ID, 1u);
}

TEST_P(RechargeServiceTest, APackRechargeKeepsThePackAmountsWhateverTheRequestSays) {
    const uint64_t pack = testing::InsertPack(db(), "充200送30", 20000, 3000);
    // Amounts that differ from the pack's on purpose: had Create used them, the record would show
    // 1 and 999999 instead of 20000 and 3000.
    RechargeCreateRequest in = Custom(1, 999999);
    in.PackID = pack;
    in.PayChannel = model::PayChannel(model::PayChannel::kAlipay);
    const RechargeCreateResult out = Create(in);
    EXPECT_EQ(out.Record.PackID, pack);
    EXPECT_EQ(out.Record.RechargeAmt, 20000);
    EXPECT_EQ(out.Record.GiftAmt, 3000);
    EXPECT_EQ(out.Record.PayChannel, "alipay");
    EXPECT_EQ(out.Answer.PointsAwarded, 200);

    // Changes the pack behind the recharge's back, to show that the recharge holds its own copy of
    // the amounts.
    ASSERT_TRUE(db().Exec("UPDATE `recharge_packs` SET `recharge_amt` = 1 WHERE `id` = ?", {pack}));
    EXPECT_EQ(svc_->GetByID(out.Record.ID).value().RechargeAmt, 20000) << "a later change of the pack";

    // A pack that only gives: nothing came in, so there is no channel.
    const uint64_t giftOnly = testing::InsertPack(db(), "纯赠送", 0, 500);
    // The request still carries Alipay from above, so the "cash" expected below proves that Create
    // replaces the channel when the recharge amount is 0.
    in.PackID = giftOnly;
    const RechargeCreateResult gift = Create(in);
    EXPECT_EQ(gift.Record.PayChannel, "cash");
    EXPECT_EQ(gift.Answer.PointsAwarded, 0);
}

TEST_P(RechargeServiceTest, GiftLinesStaffAndCommissionGoWithTheRecharge) {
    // Needed for the gift lines below: with the switch off Create refuses them with
    // ErrGiftFeatureOff.
    config_.cfg->Set(infra::config::keys::PosGiftItemEnabled, true);
    const uint64_t item = testing::InsertItem(db(), "洗车", 4000, 3800);
    model::Employee e;
    e.Name = "小王";
    ASSERT_TRUE(model::Insert(db(), e, base::SystemClock().Now()));
    RechargeCreateRequest in = Custom(50000);
    in.PayChannel = model::PayChannel(model::PayChannel::kBank);
    in.GiftItems = {{item, 3, ""}, {item, 2, ""}};
    in.EmployeeIDs = {e.ID};
    PrepaidCommissionInput draft;
    draft.PerformanceMode = model::CommissionPerformanceMode(model::CommissionPerformanceMode::kActual);
    draft.CommissionMode = model::CommissionMode(model::CommissionMode::kRatio);
    // In basis points: 500 of 10000 is 5%, so 50000 fen give a commission of 2500. The single
    // share of 10000 below assigns all of it to this employee.
    draft.CommissionRateBp = 500;
    draft.Shares = {{e.ID, 10000}};
    in.Commission = draft;

    const RechargeCreateResult out = Create(in);
    ASSERT_EQ(out.GiftItems.size(), 1u) << "lines of one item and date merge";
    EXPECT_EQ(out.GiftItems[0].TotalTimes, 5);
    EXPECT_EQ(out.GiftItems[0].RemainingTimes, 5);
    const auto trade = model::Select<model::Trade>(db(), "`recharge_id` = ?", {out.Record.ID}).value().at(0);
    EXPECT_EQ(testing::TradePartsOf(db(), trade.ID), (std::vector<testing::TradePart>{{e.ID, 10000, 2500}}))
        << "5% of the 50,000 paid";
    ASSERT_TRUE(testing::TradeCommissionOf(db(), trade.ID));
    EXPECT_EQ(testing::TradeCommissionOf(db(), trade.ID)->PerformanceAmount, 50000);

    // Without a draft the employees are attributed with nothing.
    in.Commission.reset();
    in.GiftItems.clear();
    const RechargeCreateResult plain = Create(in);
    const auto plainTrade = model::Select<model::Trade>(db(), "`recharge_id` = ?", {plain.Record.ID}).value().at(0);
    // The employee still gets a row on the trade, but with share and commission 0, and no
    // commission record is kept for the trade.
    EXPECT_EQ(testing::TradePartsOf(db(), plainTrade.ID), (std::vector<testing::TradePart>{{e.ID, 0, 0}}));
    EXPECT_FALSE(testing::TradeCommissionOf(db(), plainTrade.ID));
}

// Each refusal comes before anything is written, in the order of the checks.
TEST_P(RechargeServiceTest, ARefusedRechargeWritesNothing) {
    const uint64_t gone = testing::InsertMember(db(), "13800000002");
    testing::DeleteMember(db(), gone);
    const uint64_t off = testing::InsertPack(db(), "停用套餐", 10000, 0, false);
    const uint64_t deleted = testing::InsertPack(db(), "删除套餐", 10000, 0);
    ASSERT_TRUE(model::SoftDeleteByID<model::RechargePack>(db(), deleted, base::SystemClock().Now()));
    const uint64_t item = testing::InsertItem(db(), "洗车", 4000, 3800);

    // Starts each case from a request that would pass and applies one edit, so the refusal can
    // only come from that edit.
    auto with = [&](std::function<void(RechargeCreateRequest&)> edit) {
        RechargeCreateRequest in = Custom(10000);
        edit(in);
        return in;
    };
    struct Case {
        const char* what;
        RechargeCreateRequest in;
        const Error& want;
    };
    // The case with both a zero amount and a negative gift fixes the order of the checks: the
    // amount is reported first. INT64_MAX must be turned down by comparison alone, before any sum
    // with it could overflow. The gift-line case relies on the fixture leaving the gift switch
    // off.
    const std::vector<Case> cases = {
        {"missing member", with([](auto& in) { in.MemberID = 999; }), repository::ErrMemberNotFound},
        {"deleted member", with([&](auto& in) { in.MemberID = gone; }), repository::ErrMemberNotFound},
        {"missing pack", with([](auto& in) { in.PackID = 999; }), ErrRechargePackNotFound},
        {"deleted pack", with([&](auto& in) { in.PackID = deleted; }), ErrRechargePackNotFound},
        {"disabled pack", with([&](auto& in) { in.PackID = off; }), ErrRechargePackDisabled},
        {"no amount", with([](auto& in) { in.RechargeAmt = 0; }), ErrRechargeAmountRequired},
        {"negative amount", with([](auto& in) { in.RechargeAmt = -100; }), ErrRechargeAmountRequired},
        {"no amount before a bad gift", with([](auto& in) { in.RechargeAmt = 0, in.GiftAmt = -1; }),
         ErrRechargeAmountRequired},
        {"amount too large", with([](auto& in) { in.RechargeAmt = kRechargeAmountMax + 1; }),
         ErrRechargeAmountTooLarge},
        {"amount near overflow", with([](auto& in) { in.RechargeAmt = INT64_MAX; }), ErrRechargeAmountTooLarge},
        {"negative gift", with([](auto& in) { in.GiftAmt = -1; }), ErrRechargeGiftNegative},
        {"gift too large", with([](auto& in) { in.GiftAmt = kRechargeAmountMax + 1; }), ErrRechargeGiftTooLarge},
        {"gift lines with the switch off", with([&](auto& in) { in.GiftItems = {{item, 1, ""}}; }),
         ErrGiftFeatureOff},
        {"channel in capitals", with([](auto& in) { in.PayChannel = model::PayChannel("WECHAT"); }), model::ErrPayChannelInvalid},
        {"unknown channel", with([](auto& in) { in.PayChannel = model::PayChannel("card"); }), model::ErrPayChannelInvalid},
        {"unknown employee", with([](auto& in) { in.EmployeeIDs = {999}; }), ErrTradeEmployeeMissing},
    };
    // The member row is not part of Written(), so its balance is compared on its own after the
    // loop.
    const int64_t balance = Member(member_).Balance;
    for (const auto& c : cases) {
        auto r = svc_->Create(c.in, 1);
        ASSERT_FALSE(r) << c.what;
        EXPECT_TRUE(r.error().Is(c.want)) << c.what << ": " << r.error().Text();
    }
    EXPECT_EQ(Written(), 0);
    EXPECT_EQ(Member(member_).Balance, balance);
}

TEST_P(RechargeServiceTest, TheLargestCustomAmountsPass) {
    const RechargeCreateResult out = Create(Custom(kRechargeAmountMax, kRechargeAmountMax));
    // Both limits are inclusive, and together they put 20,000,000 fen on the balance. Read before
    // the next recharge, which adds 1 fen more.
    EXPECT_EQ(Member(member_).Balance, 2 * kRechargeAmountMax);
    EXPECT_EQ(Create(Custom(1, 0)).Record.GiftAmt, 0) << "a gift of 0 is valid";
    EXPECT_EQ(out.Answer.PointsAwarded, kRechargeAmountMax / 100);
}

TEST_P(RechargeServiceTest, AMemberDeletedBeforeTheTransactionIsNotFound) {
    auto rule = std::make_shared<SteppingRule>();
    // The member exists when Create checks it and is gone when the transaction looks it up. Create
    // has to turn the transaction's "record not found" into the same error as its own first check.
    rule->step = [&] { testing::DeleteMember(db(), member_); };
    auto registry = pointrule::NewRegistry({rule});
    ASSERT_TRUE(registry);
    // Replaces the fixture's service with one whose only point rule is the stepping one.
    svc_ = testing::NewRechargeStack(tdb_.db, clock_, config_.cfg, *registry);
    auto r = svc_->Create(Custom(10000), 1);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().Is(repository::ErrMemberNotFound)) << r.error().Text();
    EXPECT_EQ(Written(), 0);
}

TEST_P(RechargeServiceTest, AnUnknownRechargeIsNotFound) {
    auto r = svc_->GetByID(999);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().Is(ErrRechargeNotFound));
    // Cancel reads the recharge through GetByID, so both answer the same error.
    EXPECT_TRUE(svc_->Cancel({999, ""}, 1).error().Is(ErrRechargeNotFound));
}

TEST_P(RechargeServiceTest, ACancelPassesUpToTheEndOfTheWindowToTheNanosecond) {
    struct Case {
        int64_t hoursSetting;  // 0: the default of 24 hours
        std::chrono::nanoseconds age;
        const Error* want;
    };
    // Each limit is tried at the exact age, which passes, and 1 ns later, which does not. A
    // setting of 721 is not taken as it stands: a recharge of 24 h and 1 ns is already refused, as
    // under the default, while 720 holds for its full 720 hours.
    const std::vector<Case> cases = {
        {0, 24h, nullptr},
        {0, 24h + 1ns, &ErrRechargeCancelWindowPassed},
        {2, 2h, nullptr},
        {2, 2h + 1ns, &ErrRechargeCancelWindowPassed},
        {721, 24h + 1ns, &ErrRechargeCancelWindowPassed},
        {720, 720h, nullptr},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.hoursSetting) + " h setting, age " + std::to_string(c.age.count());
        // Set on the service already running, as Cancel reads the window at each call.
        config_.cfg->Set(infra::config::keys::AftersaleCancelWindowHours, c.hoursSetting);
        // The previous case left the clock at its cancel time; without going back to kNow,
        // CreatedAt would be later and the age would no longer be c.age.
        clock_.Set(kNow);
        const uint64_t id = Create(Custom(1000)).Record.ID;
        clock_.Set(kNow + c.age);
        auto st = svc_->Cancel({id, ""}, 1);
        if (c.want == nullptr) {
            EXPECT_TRUE(st) << what << ": " << st.error().Text();
        } else {
            ASSERT_FALSE(st) << what;
            EXPECT_TRUE(st.error().Is(*c.want)) << what << ": " << st.error().Text();
            EXPECT_EQ(svc_->GetByID(id).value().Status, "normal") << what;
        }
    }
}

TEST_P(RechargeServiceTest, ACancelledRechargeCannotBeCancelledAgain) {
    const uint64_t id = Create(Custom(10000, 1000)).Record.ID;
    ASSERT_TRUE(svc_->Cancel({id, "输错金额"}, 2));
    const Recharge r = svc_->GetByID(id).value();
    EXPECT_EQ(r.Status, "canceled");
    EXPECT_EQ(r.CancelRemark, "输错金额");
    EXPECT_EQ(r.CancelAdmin.ID, 0u) << "account 2 does not exist";
    // The cancel takes back the gift with the amount, 10000 + 1000, and also the 100 points the
    // recharge had earned.
    EXPECT_EQ(Member(member_).Balance, 0);
    EXPECT_EQ(Member(member_).Points, 0);

    // Counted after the first cancel, so that rows which that cancel may have written are not held
    // against the second.
    const int64_t written = Written();
    auto again = svc_->Cancel({id, ""}, 1);
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.error().Is(ErrRechargeAlreadyCanceled)) << again.error().Text();
    EXPECT_EQ(Written(), written);
}

TEST_P(RechargeServiceTest, ACancelOfADeletedMembersRechargeChangesNothing) {
    const uint64_t id = Create(Custom(10000)).Record.ID;
    testing::DeleteMember(db(), member_);
    const int64_t written = Written();
    auto st = svc_->Cancel({id, ""}, 1);
    ASSERT_FALSE(st);
    // Cancel itself checks only the recharge's status and age, both fine here; this error comes
    // out of the repository's transaction, which must then leave the status as it was.
    EXPECT_TRUE(st.error().Is(repository::ErrMemberNotFound)) << st.error().Text();
    EXPECT_EQ(svc_->GetByID(id).value().Status, "normal");
    EXPECT_EQ(Written(), written);
    EXPECT_EQ(Member(member_).Balance, 10000);
}

// TEST_P only defines the tests; they run once the suite is instantiated with its parameters.
TL_INSTANTIATE_FOR_ENGINES(RechargeServiceTest);

}  // namespace
}  // namespace tellam::service
