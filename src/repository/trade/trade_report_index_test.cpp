// The report aggregates read a window of days, the whole ledger or every
// live member from covering indexes alone; a plain index would visit every
// row it finds.
#include <gtest/gtest.h>

#include <functional>

#include "model/dates.h"
#include "repository/trade/commission_stats_repository.h"
#include "repository/trade/trade_ledger.h"
#include "repository/trade/trade_repository.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/plan_recording_db.h"

namespace tellam::repository {
namespace {

std::string PlanOf(platform::sql::Executor& db, const std::string& sql, const platform::sql::Args& args) {
    auto rows = db.Query("EXPLAIN QUERY PLAN " + sql, args);
    EXPECT_TRUE(rows) << rows.error().Text();
    std::string plan;
    if (rows) {
        for (const auto& r : rows->rows) plan += r.Get<std::string>(r.size() - 1) + "\n";
    }
    return plan;
}

TEST(TradeReportIndexTest, WindowedAggregatesUseTheCoveringIndexes) {
    auto t = testing::OpenMigratedDatabase(testing::Engine::SQLite);
    ASSERT_TRUE(t.db);
    const auto start = model::LocalMidnight(2026, 3, 1), end = model::LocalMidnight(2026, 3, 31);
    const struct {
        const char* sql;
        const char* index;
        bool windowed = true;
        bool sorts = true;  // may group through a sort
    } cases[] = {
        {"SELECT `type`, SUM(`cash_delta`), COUNT(*) FROM `trades` WHERE `deleted_at` IS NULL AND `created_at` >= ? "
         "AND `created_at` < ? AND `card_delta` = 0 GROUP BY `type`",
         "COVERING INDEX idx_trades_live_created"},
        {"SELECT t.`member_id`, SUM(t.`balance_delta`), SUM(COALESCE(t.`gift_amt`, 0)) FROM `trades` AS t WHERE "
         "t.`deleted_at` IS NULL AND t.`balance_delta` <> 0 AND t.`created_at` >= ? AND t.`created_at` < ? GROUP BY "
         "t.`member_id`",
         "COVERING INDEX idx_trades_live_created"},
        {"SELECT COUNT(*), COALESCE(SUM(`paid_amount`), 0), COALESCE(SUM(`cash_pay`), 0) FROM `bills` WHERE "
         "`deleted_at` IS NULL AND `status` = 'normal' AND `created_at` >= ? AND `created_at` < ?",
         "COVERING INDEX idx_bills_live_status"},
        // Sought type by type and channel by channel, the groups need no sort.
        {"SELECT `type`, `pay_channel`, COUNT(*), SUM(`cash_delta`), SUM(CASE WHEN `card_delta` = 0 THEN `cash_delta` "
         "ELSE 0 END) FROM `trades` WHERE `deleted_at` IS NULL AND `type` IN ('consume', 'refund') AND `pay_channel` "
         "IN ('cash', 'wechat', '') AND `created_at` >= ? AND `created_at` < ? GROUP BY `type`, `pay_channel`",
         "COVERING INDEX idx_trades_live_type", true, false},
        // The listed members' normal bills, counted for the member list.
        {"SELECT `member_id`, COUNT(*) FROM `bills` WHERE `member_id` IN (1, 2, 3) AND `status` = 'normal' AND "
         "`deleted_at` IS NULL GROUP BY `member_id`",
         "COVERING INDEX idx_bills_member_status", false, false},
        {"SELECT COUNT(*) FROM `members` WHERE `deleted_at` = 0 AND `created_at` >= ? AND `created_at` < ?",
         "COVERING INDEX idx_members_live_created"},
        {"SELECT COALESCE(SUM(`balance`), 0) FROM `members` WHERE `deleted_at` = 0",
         "COVERING INDEX idx_members_live_created", false},
    };
    for (const auto& c : cases) {
        const std::string plan = PlanOf(*t.db, c.sql, c.windowed ? platform::sql::Args{start, end} : platform::sql::Args{});
        EXPECT_NE(plan.find(c.index), std::string::npos) << c.sql << "\n" << plan;
        if (!c.sorts) {
            EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << c.sql << "\n" << plan;
        }
    }
}

// A page of the trade list at an offset steps over the index in the list's
// order; sorting would read every trade the offset skips.
TEST(TradeReportIndexTest, TheListsPageIdsComeFromItsOrderIndexUnsorted) {
    auto t = testing::OpenMigratedDatabase(testing::Engine::SQLite);
    ASSERT_TRUE(t.db);
    const std::string plan =
        PlanOf(*t.db,
               "SELECT `id` FROM `trades` WHERE `deleted_at` IS NULL ORDER BY `created_at` DESC, "
               "`id` DESC LIMIT ? OFFSET ?",
               {int64_t{50}, int64_t{9950}});
    EXPECT_NE(plan.find("COVERING INDEX idx_trades_live_order"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
}

// The planner's statistics of a shop of 100,000 members and a million
// trades, as the start-up's analysis writes them: the member index says ten
// or so trades a member, an employee's index some twenty thousand shares.
void GiveShopStatistics(platform::sql::Executor& db) {
    const struct {
        const char* table;
        const char* index;
        const char* stat;
    } rows[] = {
        {"trades", "idx_trades_live_created", "1000000 1000000 1 1 1 1 1 1 1 1"},
        {"trades", "idx_trades_live_type", "1000000 1000000 166667 41667 1 1 1"},
        {"trades", "idx_trades_live_order", "1000000 1000000 1 1"},
        {"trades", "idx_trades_deleted_at", "1000000 1000000"},
        {"trades", "idx_trades_member_id", "1000000 11"},
        {"trades", "idx_trades_bill_id", "1000000 2"},
        {"trade_employees", "idx_trade_employees_stats", "621615 3 1 1 1 1"},
        {"trade_employees", "udx_trade_employee", "621615 3 1"},
        {"trade_employees", "idx_trade_employees_employee_id", "621615 20721"},
        {"trade_commissions", "udx_trade_commission", "279608 1"},
        {"members", "udx_member_phone", "100000 100000 1"},
        {"members", "idx_members_live_created", "100000 100000 1 1"},
    };
    ASSERT_TRUE(db.Exec("ANALYZE"));
    ASSERT_TRUE(db.Exec("DELETE FROM sqlite_stat1"));
    for (const auto& r : rows) {
        ASSERT_TRUE(db.Exec("INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES (?, ?, ?)",
                            {std::string(r.table), std::string(r.index), std::string(r.stat)}));
    }
    // A change of the schema has every connection of the pool read it again,
    // and the statistics with it.
    ASSERT_TRUE(db.Exec("CREATE TABLE plan_statistics_reload (x INTEGER)"));
    ASSERT_TRUE(db.Exec("DROP TABLE plan_statistics_reload"));
}

// Over a shop's statistics the member and employee filters still read their
// window from the trades' covering index: the walk-in customer holds a share
// of all trades, a few digits of a phone find thousands of members and an
// employee has years of shares, and led by their indexes the reports read
// every one of those rows from the table; led by the index by type, the
// commission types leave the time unsought.
TEST(TradeReportIndexTest, MemberAndEmployeeFiltersReadTheWindowFromTheCoveringIndex) {
    auto t = testing::OpenMigratedDatabase(testing::Engine::SQLite);
    ASSERT_TRUE(t.db);
    const auto start = model::LocalMidnight(2026, 3, 1), end = model::LocalMidnight(2026, 3, 31);
    // One trade of each filter's kind, so that every page's statement runs.
    const uint64_t member = testing::InsertMember(*t.db, "13000010001", 0, "会员12");
    auto st = t.db->WithTx([&](platform::sql::Tx& tx) -> Status {
        model::Trade trade;
        trade.Type = model::TradeAction(model::TradeAction::kRecharge);
        trade.MemberID = member;
        trade.CashDelta = 1000;
        trade.BalanceDelta = 1000;
        trade.AdminID = 1;
        TL_CHECK(createTrade(tx, start + std::chrono::hours(30), trade));
        return insertTradeEmployees(tx, start + std::chrono::hours(30), trade.ID, {{7, "员工", 10000, 10}});
    });
    ASSERT_TRUE(st) << st.error().Text();
    GiveShopStatistics(*t.db);

    auto db = std::make_shared<testing::PlanRecordingDB>(t.db);
    auto trades = NewTradeRepository(db);
    auto commissions = NewCommissionStatsRepository(db);
    const char* covering =
        "USING COVERING INDEX idx_trades_live_created (deleted_at=? AND created_at>? AND created_at<?)";
    const struct {
        const char* name;
        std::function<bool()> run;
        const char* trades;  // how every statement of the call reads them
    } cases[] = {
        {"walk-in channels", [&] { return bool(trades->SumCashChannelByMembers(start, end, {0})); }, covering},
        {"cash members by phone digits",
         [&] { return bool(trades->SumCashByMemberPage({start, end, 1, 10, "1300001"})); }, covering},
        {"balance members by phone digits",
         [&] { return bool(trades->SumBalanceByMemberPage({start, end, 1, 10, "1300001"})); }, covering},
        {"one employee's figures", [&] { return bool(commissions->SumCommissionByEmployee(start, end, 7)); },
         covering},
        {"one employee's trades",
         [&] { return bool(commissions->PageCommissionEmployeeTrades({7, start, end, 1, 10})); }, covering},
    };
    for (const auto& c : cases) {
        db->Reset();
        ASSERT_TRUE(c.run()) << c.name;
        const auto plans = db->Plans();
        ASSERT_FALSE(plans.empty()) << c.name;
        for (const auto& [sql, plan] : plans) {
            // The trades' step comes before any other table's that the
            // window's trades lead to (their attributions).
            const size_t step = plan.find("SEARCH t USING");
            ASSERT_NE(step, std::string::npos) << c.name << "\n" << sql << "\n" << plan;
            const std::string line = plan.substr(step, plan.find('\n', step) - step);
            EXPECT_NE(line.find(c.trades), std::string::npos) << c.name << "\n" << sql << "\n" << plan;
            EXPECT_LT(step, plan.find("SEARCH te ")) << c.name << "\n" << plan;
            EXPECT_EQ(plan.find("idx_trades_member_id"), std::string::npos) << c.name << "\n" << plan;
        }
    }
}

}  // namespace
}  // namespace tellam::repository
