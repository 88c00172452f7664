/*
 * Runs the commission service with its real repositories against a migrated database, on the
 * engines the last macro names. The fixture adds two employees and builds the service; each test
 * inserts its trades straight into the ledger and calls the service. Results are then checked both
 * in the returned values and in the stored rows, read back with TradePartsOf and
 * TradeCommissionOf, so a preview that wrote or a refusal that changed something would show.
 */
#include "service/trade/trade_commission_service.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include "model/employee.h"
#include "model/record_store.h"
#include "service/trade/trade_service.h"
#include "testing/migrated_database.h"
#include "testing/trade_rows.h"

namespace tellam::service {
namespace {

using model::CommissionMode;
using model::CommissionPerformanceMode;
using model::Trade;
using model::TradeAction;
using testing::TradePart;
using testing::TradePartsOf;

// Holds the service, the preset repository it shares with the tests, and the ids of the two
// employees used in the splits.
class TradeCommissionServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database the set-up stops here, leaving svc_ and presets_ null and both
        // employee ids 0.
        if (!Ready()) return;
        auto& db = tdb_.db;
        presets_ = repository::NewCommissionPresetRepository(db, base::SystemClock());
        svc_ = NewTradeCommissionService(repository::NewTradeRepository(db),
                                         repository::NewTradeCommissionRepository(db, base::SystemClock()),
                                         repository::NewEmployeeRepository(db, base::SystemClock()), presets_);
        a_ = AddEmployee("小甲");
        b_ = AddEmployee("小乙");
    }

    uint64_t AddEmployee(std::string name) {
        model::Employee e;
        e.Name = std::move(name);
        e.LevelID = 1;
        // EXPECT, not ASSERT, because gtest's fatal assertions need a function returning void. The
        // id returned below is the one Insert puts into the record.
        EXPECT_TRUE(model::Insert(*tdb_.db, e, base::SystemClock().Now()));
        return e.ID;
    }

    // Writes the row directly, without the sale's own logic, so a trade starts with no employees
    // and no commission. bill and recharge link it to its sale or recharge.
    uint64_t AddTrade(std::string_view type, int64_t cash, std::optional<uint64_t> bill = std::nullopt,
                      std::optional<uint64_t> recharge = std::nullopt) {
        Trade t;
        t.Type = TradeAction(type);
        t.CashDelta = cash;
        t.PayChannel = model::PayChannel("cash");
        t.BillID = bill;
        t.RechargeID = recharge;
        t.AdminID = 1;
        EXPECT_TRUE(model::Insert(*tdb_.db, t, base::SystemClock().Now()));
        return t.ID;
    }

    // A valid ratio request: b_ gets what shareA leaves of 10000, so 6000 gives 6000 and 4000.
    // EmployeeIDs names b_ first on purpose of the checks: a result that starts with a_ does not
    // follow that list.
    TradeCommissionPreviewRequest Ratio(uint64_t trade, int64_t bp, int64_t shareA = 6000) const {
        TradeCommissionPreviewRequest in;
        in.TradeID = trade;
        in.EmployeeIDs = {b_, a_};
        in.CommissionMode = CommissionMode(CommissionMode::kRatio);
        in.PerformanceMode = CommissionPerformanceMode(CommissionPerformanceMode::kActual);
        in.CommissionRateBp = bp;
        in.Shares = {{a_, shareA}, {b_, 10000 - shareA}};
        return in;
    }

    std::shared_ptr<repository::CommissionPresetRepository> presets_;
    std::shared_ptr<TradeCommissionService> svc_;
    uint64_t a_ = 0, b_ = 0;
};

TEST_P(TradeCommissionServiceTest, OnlyTradesOfTheirOwnMayCarryACommission) {
    struct Case {
        std::string_view type;
        const Error* refusal;
    };
    // A null refusal means the type is accepted. The refund and the two cancels must meet the
    // reversal error, and the withdrawal the one about its type.
    for (const Case& c : {Case{TradeAction::kConsume, nullptr}, Case{TradeAction::kRecharge, nullptr},
                          Case{TradeAction::kTimesCardOpen, nullptr}, Case{TradeAction::kTimesCardConsume, nullptr},
                          Case{TradeAction::kRefund, &ErrReversalCommission},
                          Case{TradeAction::kConsumeCancel, &ErrReversalCommission},
                          Case{TradeAction::kRechargeCancel, &ErrReversalCommission},
                          Case{TradeAction::kWithdrawal, &ErrTradeTypeNoCommission}}) {
        auto found = svc_->FindCommissionableTrade(AddTrade(c.type, 100));
        if (c.refusal == nullptr) {
            // gtest evaluates the streamed text only when the expectation fails, so error() is not
            // read on a success.
            EXPECT_TRUE(found) << c.type << ": " << found.error().Text();
        } else {
            // Fatal, because the next line reads error(), which needs a failed result.
            ASSERT_FALSE(found) << c.type;
            EXPECT_TRUE(found.error().SameIdentity(*c.refusal)) << c.type << ": " << found.error().Text();
        }
    }
    auto missing = svc_->FindCommissionableTrade(9999);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().SameIdentity(ErrTradeNotFound));
}

TEST_P(TradeCommissionServiceTest, SettingsCarryTheActualAmountAndThePresetsByTypeAndValue) {
    // Types are mixed and the larger value of each comes first, so the ascending lists expected
    // below show both the filter by type and the order by value.
    for (auto [type, value] : {std::pair{"ratio", 1500}, std::pair{"fixed", 800}, std::pair{"ratio", 500},
                               std::pair{"fixed", 300}}) {
        model::CommissionPreset p;
        p.Type = model::CommissionPresetType(type);
        p.Value = value;
        ASSERT_TRUE(presets_->Create(p));
    }
    const uint64_t sale = AddTrade(TradeAction::kConsume, 12000, 7);
    auto s = svc_->Get(sale);
    ASSERT_TRUE(s) << s.error().Text();
    EXPECT_EQ(s->ActualAmount, 12000);
    EXPECT_EQ(s->FixedAmountPresets, (std::vector<int64_t>{300, 800}));
    EXPECT_EQ(s->RatioPresets, (std::vector<int64_t>{500, 1500}));
    // Nothing was saved for this sale, so the summary is absent rather than filled with zeros.
    EXPECT_FALSE(s->Commission);
}

TEST_P(TradeCommissionServiceTest, APreviewWritesNothingAndACheckoutPreviewGoesByTheDraft) {
    const uint64_t sale = AddTrade(TradeAction::kConsume, 10001, 7);
    auto p = svc_->Preview(Ratio(sale, 1000));
    ASSERT_TRUE(p) << p.error().Text();
    EXPECT_EQ(p->PerformanceAmount, 10001);
    // 1000 bp of 10001 fen is 1000.1, which comes out as 1000 and splits 60/40 into 600 and 400.
    EXPECT_EQ(p->CommissionAmount, 1000);
    std::vector<std::pair<uint64_t, int64_t>> parts;
    for (const auto& e : p->Employees) parts.emplace_back(e.EmployeeID, e.CommissionAmount);
    EXPECT_EQ(parts, (std::vector<std::pair<uint64_t, int64_t>>{{a_, 600}, {b_, 400}}));
    // The preview planned real figures, yet neither employee rows nor a commission row may exist
    // afterwards.
    EXPECT_TRUE(TradePartsOf(*tdb_.db, sale).empty());
    EXPECT_FALSE(testing::TradeCommissionOf(*tdb_.db, sale));

    CheckoutCommissionPreviewRequest in;
    // Assigns only the CommissionInput part, as a checkout request has no TradeID; the 0 given to
    // Ratio is dropped.
    static_cast<CommissionInput&>(in) = Ratio(0, 1000);
    in.ActualAmount = 0;
    auto zero = svc_->PreviewCheckout(in);
    ASSERT_TRUE(zero) << zero.error().Text();
    EXPECT_EQ(zero->PerformanceAmount, 0);
    EXPECT_EQ(zero->CommissionAmount, 0);
}

TEST_P(TradeCommissionServiceTest, SaveAndClearCarryTheRefundAlong) {
    const uint64_t sale = AddTrade(TradeAction::kConsume, 10000, 7);
    // On the same bill as the sale, with negative cash because money went back.
    const uint64_t refund = AddTrade(TradeAction::kRefund, -2500, 7);
    AddTrade(TradeAction::kConsume, 5000, 8);  // another bill, untouched

    // Only the sale is named; the refund's rows checked below are derived by the store during this
    // save.
    ASSERT_TRUE(svc_->Save(Ratio(sale, 1000), 1));
    EXPECT_EQ(TradePartsOf(*tdb_.db, sale, testing::RowOrder::ByEmployee),
              (std::vector<TradePart>{{a_, 6000, 600}, {b_, 4000, 400}}));
    EXPECT_EQ(testing::TradeCommissionOf(*tdb_.db, sale)->CommissionAmount, 1000);
    // A quarter of the sale went back: −ScaleByBp(1000, 2500) split 60/40.
    EXPECT_EQ(TradePartsOf(*tdb_.db, refund, testing::RowOrder::ByEmployee),
              (std::vector<TradePart>{{a_, 6000, -150}, {b_, 4000, -100}}));
    EXPECT_EQ(testing::TradeCommissionOf(*tdb_.db, refund)->CommissionAmount, -250);

    ASSERT_TRUE(svc_->Clear(sale, 1));
    EXPECT_EQ(TradePartsOf(*tdb_.db, sale, testing::RowOrder::ByEmployee),
              (std::vector<TradePart>{{a_, 0, 0}, {b_, 0, 0}}));
    EXPECT_FALSE(testing::TradeCommissionOf(*tdb_.db, sale));
    // The refund follows the clear as well: its employees stay at 0 and its commission row is
    // gone.
    EXPECT_EQ(TradePartsOf(*tdb_.db, refund, testing::RowOrder::ByEmployee),
              (std::vector<TradePart>{{a_, 0, 0}, {b_, 0, 0}}));
    EXPECT_FALSE(testing::TradeCommissionOf(*tdb_.db, refund));
}

TEST_P(TradeCommissionServiceTest, ClearingATradeWithoutCommissionSucceedsAndARefusedPlanWritesNothing) {
    const uint64_t sale = AddTrade(TradeAction::kRecharge, 20000, std::nullopt, 3);
    // There are no employee rows to copy, so Clear sends an empty list, and none may appear.
    EXPECT_TRUE(svc_->Clear(sale, 1));
    EXPECT_TRUE(TradePartsOf(*tdb_.db, sale).empty());

    ASSERT_TRUE(svc_->Save(Ratio(sale, 500), 1));
    // Replaces the first save: the final check finds share 7001, not 6000.
    ASSERT_TRUE(svc_->Save(Ratio(sale, 500, 7001), 1));
    TradeCommissionPreviewRequest uneven = Ratio(sale, 500);
    uneven.Shares[1].ShareBp = 1000;  // 60 % + 10 %
    // Shares[1] belongs to b_, so the total is 7000 of 10000 and planning fails before the store
    // is called.
    auto refused = svc_->Save(uneven, 1);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().SameIdentity(ErrSharesNotWhole));
    // The second save still stands. 500 bp of 20000 is 1000; the shares give 700.1 and 299.9, and
    // the amounts 701 and 299 still add up to 1000.
    EXPECT_EQ(TradePartsOf(*tdb_.db, sale, testing::RowOrder::ByEmployee),
              (std::vector<TradePart>{{a_, 7001, 701}, {b_, 2999, 299}}));
}

// TEST_P bodies run only once instantiated, here for the database engines.
TL_INSTANTIATE_FOR_ENGINES(TradeCommissionServiceTest);

}  // namespace
}  // namespace tellam::service
