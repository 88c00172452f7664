// The shop's summary figures read in one go must be exactly those of the
// grouped aggregates they replace, on both engines: over a small shop with
// every pay channel (and the empty one of old rows), refunds, cancellations,
// count-card uses, deleted trades, bills and members, and rows at the
// window's edges; and again once the ledger holds a type or a channel the
// program does not write.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "base/clock.h"
#include "model/bill.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "model/trade.h"
#include "repository/bill/bill_repository.h"
#include "repository/trade/trade_repository.h"
#include "testing/counting_db.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using namespace std::chrono_literals;
using model::TimePoint;

class TradeSummaryFiguresTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        trades_ = NewTradeRepository(tdb_.db);
        bills_ = NewBillRepository(tdb_.db, base::SystemClock());
    }

    struct T {
        const char* type;
        const char* channel;
        int64_t cash;
        TimePoint at;
        int64_t card = 0;
        bool deleted = false;
        uint64_t member = 1;
    };
    void Put(const T& in) {
        model::Trade t;
        t.Type = model::TradeAction(in.type);
        t.PayChannel = model::PayChannel(in.channel);
        t.MemberID = in.member;
        t.CashDelta = in.cash;
        t.CardDelta = in.card;
        t.AdminID = 1;
        if (in.deleted) t.DeletedAt = in.at;
        ASSERT_TRUE(model::Insert(*tdb_.db, t, in.at));
    }

    struct B {
        const char* status;
        int64_t paid, cash;
        TimePoint at;
        uint64_t card = 0;
        int64_t refundBalance = 0, refundCash = 0;
        bool deleted = false;
    };
    uint64_t Put(const B& in) {
        model::Bill b;
        b.Status = model::BillStatus(in.status);
        b.MemberID = 1;
        b.TotalAmount = b.PaidAmount = in.paid;
        b.CashPay = in.cash;
        b.AdminID = 1;
        b.TimesCardID = in.card;
        b.CardDeductAmt = in.card != 0 ? 700 : 0;
        b.GiftDeductAmt = in.card != 0 ? 0 : 100;
        b.RefundBalance = in.refundBalance;
        b.RefundCash = in.refundCash;
        if (in.deleted) b.DeletedAt = in.at;
        auto st = model::Insert(*tdb_.db, b, in.at);
        EXPECT_TRUE(st) << st.error().Text();
        return b.ID;
    }

    // A shop over the three days from kDay, with rows just outside them.
    void Seed() {
        const uint64_t gone = testing::InsertMember(*tdb_.db, "13900000009", 0, "离开的会员");
        testing::DeleteMember(*tdb_.db, gone);
        for (const T& t : std::initializer_list<T>{
                 {"recharge", "cash", 10000, kDay + 9h},
                 {"recharge", "wechat", 5000, kDay + 10h},
                 {"consume", "", 3000, kDay + 11h},  // written before channels were kept
                 {"consume", "alipay", 2000, kDay + 24h + 1h},
                 {"consume", "bank", 0, kDay + 24h + 2h},  // paid from the balance
                 {"refund", "cash", -800, kDay + 24h + 3h},
                 {"refund", "wechat", -200, kDay + 24h + 4h, 0, true},
                 {"consume", "cash", 4500, kDay + 24h + 5h, 0, false, gone},
                 {"consume_cancel", "wechat", -2000, kDay + 48h + 1h},
                 {"recharge_cancel", "cash", -5000, kDay + 48h + 2h},
                 {"withdrawal", "cash", -1500, kDay + 48h + 3h},
                 {"times_card_open", "bank", 4000, kDay + 48h + 4h},
                 {"times_card_consume", "cash", 0, kDay + 48h + 5h, -500},
                 {"times_card_consume", "alipay", 300, kDay + 48h + 6h, -900},  // part cash, part card
                 {"recharge", "alipay", 777, kDay - 1ms},
                 {"consume", "cash", 888, kEnd},
             }) {
            Put(t);
        }
        Put(B{"normal", 3000, 3000, kDay + 11h});
        Put(B{"normal", 2000, 500, kDay + 24h + 1h});  // partly from the balance
        Put(B{"normal", 1500, 0, kDay + 24h + 2h, 77});
        Put(B{"refund", 1200, 0, kDay + 24h + 3h, 0, 400, 800});
        const uint64_t nullRefund = Put(B{"refund", 600, 600, kDay + 24h + 4h, 0, 0, 600});
        ASSERT_TRUE(tdb_.db->Exec("UPDATE `bills` SET `refund_balance` = NULL WHERE `id` = ?", {nullRefund}));
        Put(B{"canceled", 2500, 2500, kDay + 48h + 1h});
        Put(B{"normal", 9000, 9000, kDay + 48h + 2h, 0, 0, 0, true});
        const uint64_t noStatus = Put(B{"normal", 4400, 4400, kDay + 48h + 3h});
        ASSERT_TRUE(tdb_.db->Exec("UPDATE `bills` SET `status` = NULL WHERE `id` = ?", {noStatus}));
        Put(B{"normal", 999, 999, kDay - 1ms});
        Put(B{"canceled", 111, 111, kEnd});
    }

    // The figures as the grouped aggregates give them.
    ShopSummaryFigures Grouped(TimePoint start, TimePoint end) {
        ShopSummaryFigures f;
        auto action = trades_->SumCashByAction(start, end);
        auto channel = trades_->SumCashByActionChannel(start, end);
        auto days = trades_->SumCashByDay(start, end);
        auto normal = bills_->CountNormalBetween(start, end);
        auto statuses = bills_->SumByStatusBetween(start, end, 0);
        EXPECT_TRUE(action && channel && days && normal && statuses);
        if (!action || !channel || !days || !normal || !statuses) return f;
        f.CashByAction = *action;
        f.CashByChannel = *channel;
        f.DailyCash = *days;
        f.NormalBills = *normal;
        for (const auto& s : *statuses) {
            if (s.Status == model::BillStatus::kRefund) {
                f.RefundBillCount = s.Cnt;
                f.RefundSum = s.RefundSum;
            } else if (s.Status == model::BillStatus::kCanceled) {
                f.CanceledBillCount = s.Cnt;
                f.CanceledPaidSum = s.PaidSum;
            }
        }
        return f;
    }

    ShopSummaryFigures Read(TimePoint start, TimePoint end) {
        auto f = trades_->SumShopSummary(start, end);
        EXPECT_TRUE(f) << f.error().Text();
        return f ? *f : ShopSummaryFigures{};
    }

    static inline const TimePoint kDay = model::LocalMidnight(2025, 6, 10);
    static inline const TimePoint kEnd = *model::AddCalendarDays(kDay, 3);
    std::shared_ptr<TradeRepository> trades_;
    std::shared_ptr<BillRepository> bills_;
};

TEST_P(TradeSummaryFiguresTest, TheFiguresAreThoseOfTheGroupedAggregates) {
    if (!Ready()) return;
    Seed();
    const struct {
        const char* name;
        std::function<void()> more;
        int64_t statements;  // the seeks, or the grouped aggregates after them
    } cases[] = {
        {"the program's own types and channels", nullptr, 3},
        {"a type the program does not write", [this] { Put(T{"legacy_adjust", "cash", 123, kDay + 12h}); }, 5},
        {"a channel the program does not write", [this] { Put(T{"consume", "voucher", 456, kDay + 13h}); }, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.more) c.more();
        const ShopSummaryFigures want = Grouped(kDay, kEnd);
        auto counting = std::make_shared<testing::CountingDB>(tdb_.db);
        auto got = NewTradeRepository(counting)->SumShopSummary(kDay, kEnd);
        ASSERT_TRUE(got) << got.error().Text();
        EXPECT_EQ(*got, want);
        EXPECT_EQ(counting->Statements(), c.statements);
        // One day inside, and a window with nothing in it.
        EXPECT_EQ(Read(kDay + 24h, kDay + 48h), Grouped(kDay + 24h, kDay + 48h));
        EXPECT_EQ(Read(kEnd + 24h, kEnd + 48h), ShopSummaryFigures{});
    }

    // Not both empty alike: the seeded figures themselves.
    const ShopSummaryFigures f = Read(kDay, kEnd);
    ASSERT_EQ(f.DailyCash.size(), 3u);
    EXPECT_EQ(f.DailyCash[0].CashDelta, 10000 + 5000 + 3000 + 123 + 456);
    EXPECT_EQ(f.NormalBills.Cnt, 3);
    EXPECT_EQ(f.NormalBills.CardCount, 1);
    EXPECT_EQ(f.NormalBills.BalancePayCount, 2);
    EXPECT_EQ(f.RefundBillCount, 2);
    EXPECT_EQ(f.RefundSum, 400 + 800);  // a missing balance part leaves its bill out of the sum
    EXPECT_EQ(f.CanceledBillCount, 1);
    EXPECT_EQ(f.CanceledPaidSum, 2500);
    bool oldCash = false;
    for (const auto& c : f.CashByChannel) {
        oldCash = oldCash || (c.Type == model::TradeAction::kConsume && c.PayChannel == model::PayChannel::kCash &&
                              c.CashDelta == 3000 + 4500);
    }
    EXPECT_TRUE(oldCash);
}

TL_INSTANTIATE_FOR_ENGINES(TradeSummaryFiguresTest);

}  // namespace
}  // namespace tellam::repository
