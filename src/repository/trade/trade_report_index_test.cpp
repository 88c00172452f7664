// The report aggregates read a window of days, the whole ledger or every
// live member from covering indexes alone; a plain index would visit every
// row it finds.
#include <gtest/gtest.h>

#include "model/dates.h"
#include "testing/migrated_database.h"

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

}  // namespace
}  // namespace tellam::repository
