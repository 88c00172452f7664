// The shop's summary figures read in one go must be exactly those of the
// grouped aggregates they replace, on both engines: over a small shop with
// every pay channel (and the empty one of old rows), refunds, cancellations,
// count-card uses, deleted trades, bills and members, and rows at the
// window's edges; and again once the ledger holds a type or a channel the
// program does not write. The trades' figures come from the day totals, so
// they must stay so over windows that do and do not start at local midnight,
// with every trade after the checkpoint (a file that has no day totals yet),
// before it, on both sides of it, after the summary moved it, after a change
// of time zone, and on MySQL with a trade still uncommitted when it moves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "base/clock.h"
#include "model/bill.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "model/trade.h"
#include "repository/bill/bill_repository.h"
#include "repository/trade/trade_day_totals.h"
#include "repository/trade/trade_ledger.h"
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

    // `n` trades through the ledger's writer in one transaction, one every
    // `step` from `from`, of the program's own types and channels (the empty
    // channel of old rows among them), some with a count card's value and
    // one in nine written deleted.
    void Bulk(int n, TimePoint from, std::chrono::minutes step) {
        static constexpr const char* kKinds[][2] = {{"consume", "cash"},
                                                    {"recharge", "wechat"},
                                                    {"refund", "alipay"},
                                                    {"times_card_consume", "bank"},
                                                    {"consume", ""}};
        auto st = tdb_.db->WithTx([&](platform::sql::Tx& tx) -> Status {
            for (int i = 0; i < n; ++i) {
                model::Trade t;
                t.Type = model::TradeAction(kKinds[i % 5][0]);
                t.PayChannel = model::PayChannel(kKinds[i % 5][1]);
                t.MemberID = 1;
                t.AdminID = 1;
                t.CashDelta = (i % 7) * 100 - 200;
                t.CardDelta = i % 5 == 3 ? -300 : 0;
                const TimePoint at = from + step * i;
                if (i % 9 == 4) t.DeletedAt = at;
                TL_CHECK(createTrade(tx, at, t));
            }
            return Ok();
        });
        ASSERT_TRUE(st) << st.error().Text();
    }

    // Windows from and to local midnight, from and to other times, within
    // one day, and reaching past the seeded days.
    void ExpectEveryWindow() {
        const std::pair<TimePoint, TimePoint> windows[] = {
            {kDay, kEnd},
            {kDay + 24h, kDay + 48h},
            {kDay + 10h + 30min, kDay + 48h + 3h + 30min},
            {kDay - 1ms, kEnd + 1ms},
            {kDay + 24h + 2h, kDay + 24h + 4h},
            {kDay - 48h, kEnd + 72h},
        };
        for (const auto& [from, to] : windows) {
            EXPECT_EQ(Read(from, to), Grouped(from, to))
                << model::FormatDate(from) << " + " << (from - model::NormalizeDate(from)).count() << " to "
                << model::FormatDate(to) << " + " << (to - model::NormalizeDate(to)).count();
        }
    }

    uint64_t Through() {
        auto row = tdb_.db->QueryRow("SELECT `days_through_trade_id` FROM `ledger_totals` WHERE `id` = 1");
        EXPECT_TRUE(row && *row);
        return row && *row ? (*row)->Get<uint64_t>(0) : 0;
    }

    uint64_t LastTradeID() {
        auto row = tdb_.db->QueryRow("SELECT MAX(`id`) FROM `trades`");
        return row && *row ? (*row)->Get<uint64_t>(0) : 0;
    }

    // The statements of one summary over [start, end), which must be right.
    int64_t StatementsOf(TimePoint start, TimePoint end) {
        const ShopSummaryFigures want = Grouped(start, end);
        auto counting = std::make_shared<testing::CountingDB>(tdb_.db);
        auto got = NewTradeRepository(counting)->SumShopSummary(start, end);
        EXPECT_TRUE(got) << got.error().Text();
        if (got) {
            EXPECT_EQ(*got, want);
        }
        return counting->Statements();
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
        // The checkpoint and the rows, the trades after it, their days and
        // the bills; or the grouped aggregates after them.
        int64_t statements;
    } cases[] = {
        {"the program's own types and channels", nullptr, 4},
        {"a type the program does not write", [this] { Put(T{"legacy_adjust", "cash", 123, kDay + 12h}); }, 6},
        {"a channel the program does not write", [this] { Put(T{"consume", "voucher", 456, kDay + 13h}); }, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.more) c.more();
        EXPECT_EQ(StatementsOf(kDay, kEnd), c.statements);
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

TEST_P(TradeSummaryFiguresTest, TheFiguresStaySoAsTheDayTotalsCheckpointMoves) {
    if (!Ready()) return;
    Seed();
    {
        SCOPED_TRACE("no day totals yet: every trade after the checkpoint");
        ExpectEveryWindow();
        EXPECT_EQ(Through(), 0u) << "a short tail is read, the checkpoint stays";
    }
    ASSERT_TRUE(AdvanceTradeDays(*tdb_.db));
    ASSERT_EQ(Through(), LastTradeID());
    {
        SCOPED_TRACE("every trade up to the checkpoint");
        ExpectEveryWindow();
        EXPECT_EQ(StatementsOf(kDay, kEnd), 3) << "the checkpoint and rows, the trades after it, the bills";
    }
    {
        SCOPED_TRACE("trades on both sides of the checkpoint, a deleted one among them");
        Put(T{"consume", "wechat", 1200, kDay + 24h + 6h});
        Put(T{"recharge", "cash", 999, kDay + 8h, 0, true});
        Put(T{"withdrawal", "cash", -300, kDay + 48h + 7h});
        Put(T{"times_card_consume", "", 0, kDay + 7h, -400});
        ExpectEveryWindow();
    }
    {
        SCOPED_TRACE("a long tail, moved by the summary");
        Bulk(static_cast<int>(kDayTailLimit) * 5 / 4, kDay + 1h, 3min);  // one in nine deleted
        const ShopSummaryFigures moved = Read(kDay, kEnd);
        EXPECT_EQ(Through(), LastTradeID()) << "the summary moved the checkpoint";
        EXPECT_EQ(moved, Grouped(kDay, kEnd));
        ExpectEveryWindow();
    }
    {
        SCOPED_TRACE("a type the program does not write, under the checkpoint");
        Put(T{"legacy_adjust", "cash", 123, kDay + 12h});
        ASSERT_TRUE(AdvanceTradeDays(*tdb_.db));
        ExpectEveryWindow();
    }
}

// Switches the process's local zone for a while and restores it afterwards.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedZone() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

// Days cut in one zone begin at other instants in another: the rows are cut
// again in the zone of the read rather than lent to days they do not match.
TEST_P(TradeSummaryFiguresTest, TheDaysAreCutAgainInAnotherTimeZone) {
    if (!Ready()) return;
    Seed();
    Bulk(60, kDay, 70min);
    ASSERT_TRUE(AdvanceTradeDays(*tdb_.db));
    auto offMidnight = [this] {
        auto row = tdb_.db->QueryRow(
            "SELECT COUNT(*), COALESCE(SUM(CASE WHEN `day_start` % 86400 <> 0 THEN 1 ELSE 0 END), 0) FROM "
            "`trade_day_totals`");
        EXPECT_TRUE(row && *row);
        return row && *row ? std::pair((*row)->Get<int64_t>(0), (*row)->Get<int64_t>(1)) : std::pair(0L, 0L);
    };
    ASSERT_GT(offMidnight().first, 0);
    ASSERT_EQ(offMidnight().second, offMidnight().first) << "Asia/Shanghai's midnights are not UTC's";
    {
        ScopedZone utc("UTC");
        const TimePoint day = model::LocalMidnight(2025, 6, 10);
        const TimePoint end = *model::AddCalendarDays(day, 3);
        EXPECT_EQ(Read(day, end), Grouped(day, end));
        EXPECT_EQ(offMidnight().second, 0) << "cut again at UTC's midnights";
        EXPECT_EQ(Read(kDay, kEnd), Grouped(kDay, kEnd)) << "the shop's days, off UTC's midnights";
        EXPECT_EQ(Through(), LastTradeID());
    }
    EXPECT_EQ(Read(kDay, kEnd), Grouped(kDay, kEnd)) << "back in the shop's zone";
    EXPECT_EQ(offMidnight().second, offMidnight().first);
}

// On MySQL transactions commit in any order of their ids: the checkpoint
// must not pass a trade whose transaction is still open, or that trade would
// be in no day's row and never read after it. (On SQLite the open
// transaction keeps every other writer out.)
TEST_P(TradeSummaryFiguresTest, TheDayTotalsWaitForATradeStillUncommitted) {
    if (!Ready()) return;
    if (GetParam() == testing::Engine::SQLite) GTEST_SKIP() << "SQLite lets one writer in at a time";
    Seed();
    auto open = tdb_.db->Begin();
    ASSERT_TRUE(open) << open.error().Text();
    model::Trade early;
    early.Type = model::TradeAction(model::TradeAction::kConsume);
    early.PayChannel = model::PayChannel(model::PayChannel::kWechat);
    early.MemberID = 1;
    early.AdminID = 1;
    early.CashDelta = 4321;
    ASSERT_TRUE(createTrade(**open, kDay + 24h + 7h, early));

    // Later trades commit on another thread (this one holds the open
    // transaction), and a summary there finds a long tail.
    auto before = std::async(std::launch::async, [&] {
                      Bulk(static_cast<int>(kDayTailLimit) * 5 / 4, kDay + 2h, 3min);
                      return std::pair(Read(kDay, kEnd), Grouped(kDay, kEnd));
                  }).get();
    EXPECT_EQ(before.first, before.second);
    EXPECT_LT(Through(), early.ID) << "the checkpoint passed an open trade";

    ASSERT_TRUE((*open)->Commit());
    auto after = std::async(std::launch::async, [&] {
                     return std::pair(Read(kDay, kEnd), Grouped(kDay, kEnd));
                 }).get();
    EXPECT_EQ(after.first, after.second);
    EXPECT_NE(after.first, before.first);
    EXPECT_EQ(Through(), LastTradeID()) << "moved once no writer held the row";
    EXPECT_EQ(Read(kDay, kEnd), Grouped(kDay, kEnd)) << "read from the checkpoint alone";
}

TL_INSTANTIATE_FOR_ENGINES(TradeSummaryFiguresTest);

}  // namespace
}  // namespace tellam::repository
