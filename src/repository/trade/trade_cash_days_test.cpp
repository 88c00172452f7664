// The days of the cash trend: each local day of the window reads its own
// stretch of it, and the days add up to the window however many it holds.
#include <gtest/gtest.h>

#include <chrono>
#include <tuple>
#include <vector>

#include "model/dates.h"
#include "model/record_store.h"
#include "model/trade.h"
#include "repository/trade/trade_repository.h"
#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using namespace std::chrono_literals;
using model::TimePoint;

class TradeCashDaysTest : public testing::MigratedDatabaseTest {
protected:
    void Put(TimePoint at, int64_t cash, bool deleted = false) {
        model::Trade t;
        t.Type = model::TradeAction(cash < 0 ? model::TradeAction::kRefund : model::TradeAction::kConsume);
        t.MemberID = 1;
        t.CashDelta = cash;
        t.AdminID = 1;
        if (deleted) t.DeletedAt = at;
        ASSERT_TRUE(model::Insert(*tdb_.db, t, at));
    }
    static TimePoint Day(int64_t n) { return *model::AddCalendarDays(kFirst, n); }

    using DayRow = std::tuple<std::string, int64_t, int64_t, int64_t>;
    std::vector<DayRow> Split(TimePoint start, TimePoint end) {
        auto rows = NewTradeRepository(tdb_.db)->SumCashByDaySplit(start, end);
        EXPECT_TRUE(rows) << rows.error().Text();
        std::vector<DayRow> out;
        if (rows) {
            for (const auto& r : *rows) out.emplace_back(r.Day, r.Income, r.Expense, r.TradeCount);
        }
        return out;
    }

    static inline const TimePoint kFirst = model::LocalMidnight(2025, 3, 1);
};

TEST_P(TradeCashDaysTest, EveryTradeFallsOnItsLocalDayAndOnlyDaysWithCashHaveRows) {
    if (!Ready()) return;
    Put(Day(0) - 1h, 9999);  // before the window
    Put(Day(0) + 9h, 1000);
    Put(Day(1) - 500ms, -300);  // the day's last instant
    Put(Day(1), 700);           // midnight opens the next day
    Put(Day(1) + 1h, 0);        // moved no cash
    Put(Day(1) + 2h, 5000, true);
    Put(Day(99) + 1h, 200);  // the last day of the first hundred
    Put(Day(100) + 1h, 400);
    Put(Day(365) + 23h, 50);  // the 366th day
    Put(Day(366), 9999);      // the end is outside

    EXPECT_EQ(Split(Day(0), Day(366)), (std::vector<DayRow>{{"2025-03-01", 1000, 300, 2},
                                                            {"2025-03-02", 700, 0, 1},
                                                            {"2025-06-08", 200, 0, 1},
                                                            {"2025-06-09", 400, 0, 1},
                                                            {"2026-03-01", 50, 0, 1}}));
    // A window that starts and ends inside days counts only its part of them.
    EXPECT_EQ(Split(Day(0) + 12h, Day(1) + 30min),
              (std::vector<DayRow>{{"2025-03-01", 0, 300, 1}, {"2025-03-02", 700, 0, 1}}));
    EXPECT_TRUE(Split(Day(2), Day(2)).empty());
}

TL_INSTANTIATE_FOR_ENGINES(TradeCashDaysTest);

}  // namespace
}  // namespace tellam::repository
