// The commission summary's employee totals read their window of trades
// through the trades' covering index and each trade's attribution through
// the attribution's covering index, once the planner has the statistics that the start-up and
// the clean stop give it (infra::database::Optimize). Without them SQLite
// misjudges how many rows `deleted_at IS NULL` leaves and passes the covering
// indexes by.
#include <gtest/gtest.h>

#include "infra/database/database.h"
#include "infra/logger/logger.h"
#include "model/dates.h"
#include "repository/trade/commission_stats_repository.h"
#include "repository/trade/trade_ledger.h"
#include "testing/migrated_database.h"
#include "testing/plan_recording_db.h"

namespace tellam::repository {
namespace {

using model::TimePoint;
using model::Trade;
using model::TradeAction;
using namespace platform::sql;
using namespace std::chrono_literals;

TEST(CommissionStatsPlanTest, TheSummaryReadsThroughTheCoveringIndexes) {
    auto t = testing::OpenMigratedDatabase(testing::Engine::SQLite);
    ASSERT_TRUE(t.db);
    // A year of trades, a third of them attributed to one to three of ten
    // employees, most of those with a commission.
    const TimePoint end = model::LocalMidnight(2026, 4, 1);
    auto st = t.db->WithTx([&](Tx& tx) -> Status {
        for (int i = 0; i < 3650; ++i) {
            Trade trade;
            trade.Type = TradeAction(i % 5 == 0 ? TradeAction::kRecharge : TradeAction::kConsume);
            trade.MemberID = 1 + i % 97;
            trade.CashDelta = 1000 + i;
            trade.AdminID = 1;
            TL_CHECK(createTrade(tx, end - std::chrono::minutes(144 * i), trade));
            if (i % 3 != 0) continue;
            std::vector<TradeEmployeeInput> employees;
            for (int k = 0; k <= i % 3 + (i / 3) % 3; ++k) {
                employees.push_back({static_cast<uint64_t>(1 + (i + k) % 10), "员工", 10000 / 3, 10});
            }
            TL_CHECK(insertTradeEmployees(tx, end, trade.ID, employees));
            model::TradeCommission c;
            c.CommissionMode = model::CommissionMode(model::CommissionMode::kRatio);
            c.PerformanceMode = model::CommissionPerformanceMode(model::CommissionPerformanceMode::kActual);
            c.PerformanceAmount = trade.CashDelta;
            c.CommissionAmount = 30;
            TL_CHECK(insertTradeCommission(tx, end, trade.ID, 1, c));
        }
        return Ok();
    });
    ASSERT_TRUE(st) << st.error().Text();
    infra::database::Optimize(*t.db, *infra::logger::NewDiscard());

    auto db = std::make_shared<testing::PlanRecordingDB>(t.db);
    auto repo = NewCommissionStatsRepository(db);
    const TimePoint start = *model::AddCalendarDays(end, -30);
    ASSERT_TRUE(repo->SumCommissionCoverage(start, end));
    ASSERT_TRUE(repo->SumCommissionReversals(start, end));
    ASSERT_TRUE(repo->SumCommissionByType(start, end));
    ASSERT_TRUE(repo->SumCommissionByEmployee(start, end, 0));

    const std::string employees = db->PlanOf("AS `last_trade_at` FROM");
    EXPECT_NE(employees.find("COVERING INDEX idx_trades_live_created"), std::string::npos) << employees;
    EXPECT_NE(employees.find("COVERING INDEX idx_trade_employees_stats"), std::string::npos) << employees;
    // The others read columns the index does not hold (the gift part of a
    // sale's amount), but still find their window through an index led by
    // the live mark and the time: the reports' or, being narrower and as
    // good when the rows are read anyway, the list's.
    for (const char* part : {"AS `attributed_count`", "AS `with_commission`", "AS t JOIN `trade_commissions`"}) {
        const std::string plan = db->PlanOf(part);
        EXPECT_NE(plan.find("SEARCH t USING"), std::string::npos) << part << "\n" << plan;
        EXPECT_NE(plan.find("INDEX idx_trades_live_"), std::string::npos) << part << "\n" << plan;
        EXPECT_NE(plan.find("(deleted_at=? AND created_at>? AND created_at<?)"), std::string::npos)
            << part << "\n" << plan;
    }
}

}  // namespace
}  // namespace tellam::repository
