// The tables and indexes a balance checkout writes on SQLite. Every page a
// commit writes costs an encrypted file its cipher (and most of a checkout's
// CPU), so an index or a write that creeps into the checkout shows here.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/clock.h"
#include "model/dates.h"
#include "repository/bill/bill_repository.h"
#include "testing/gift_rows.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/plan_recording_db.h"
#include "testing/wal_pages.h"

namespace tellam::repository {
namespace {

// What a balance checkout of a member must write: the member's balance and
// the index of balances, the bill, its lines and its trade with the indexes
// their reads and reports need, and the engine's record of the last ids.
const std::set<std::string> kCheckoutWrites = {
    "members",
    "idx_members_live_created",
    "bills",
    "idx_bills_live_created",
    "idx_bills_live_order",
    "idx_bills_live_status",
    "idx_bills_member_status",
    "bill_items",
    "idx_bill_items_bill_id",
    "trades",
    "idx_trades_bill_id",
    "idx_trades_live_created",
    "idx_trades_live_order",
    "idx_trades_live_type",
    "idx_trades_member_id",
    "sqlite_sequence",
};

TEST(BillCheckoutPagesTest, ABalanceCheckoutWritesOnlyTheTablesAndIndexesItNeeds) {
    auto t = testing::OpenMigratedDatabase(testing::Engine::SQLite);
    ASSERT_TRUE(t.db);
    const uint64_t item = testing::InsertItem(*t.db, "洗车", 4000, 3800);
    const uint64_t member = testing::InsertMemberWithBalance(*t.db, "13800000001", 100000);
    auto repo = NewBillRepository(t.db, base::SystemClock());

    BillCreateTx in;
    in.MemberID = member;
    in.TotalAmount = in.PaidAmount = 7600;
    in.BalancePay = 7500;
    in.CashPay = 100;
    in.PayChannel = model::PayChannel(model::PayChannel::kWechat);
    in.AdminID = 1;
    for (int64_t quantity : {1, 1}) {
        model::BillItem line;
        line.ConsumeItemID = item;
        line.ItemName = "洗车";
        line.UnitPrice = 3800;
        line.PriceType = model::PriceType(model::PriceType::kMember);
        line.Quantity = quantity;
        in.Items.push_back(line);
    }
    // The first checkout of a file also starts its rows of the last ids.
    ASSERT_TRUE(repo->CreateWithBalance(in));
    auto bill = repo->CreateWithBalance(in);
    ASSERT_TRUE(bill) << bill.error().Text();

    auto pages = testing::NewestCommitPages(t.dir->path() / "test.db-wal");
    ASSERT_TRUE(pages) << pages.error().Text();
    auto owners = testing::PageOwners(*t.db);
    ASSERT_TRUE(owners) << owners.error().Text();
    std::set<std::string> wrote;
    for (const auto& [owner, n] : testing::PagesByOwner(*pages, *owners)) {
        // The file's first page holds its size: written whenever it grows.
        if (owner != "sqlite_schema") wrote.insert(owner);
    }
    EXPECT_EQ(wrote, kCheckoutWrites);
}

// The reads of the indexes kept to some rows on SQLite state their
// condition, so that the engine still takes them: a card's uses, the bill
// list by card, and the count of the deleted bills behind the list's total.
TEST(BillCheckoutPagesTest, TheReadsOfThePartialIndexesStillUseThem) {
    auto t = testing::OpenMigratedDatabase(testing::Engine::SQLite);
    ASSERT_TRUE(t.db);
    auto db = std::make_shared<testing::PlanRecordingDB>(t.db);
    auto repo = NewBillRepository(db, base::SystemClock());
    ASSERT_TRUE(repo->CountTimesCardUsage({1, 2}, model::LocalMidnight(2026, 3, 1)));
    BillQuery byCard;
    byCard.TimesCardID = 1;
    ASSERT_TRUE(repo->List(byCard));
    ASSERT_TRUE(repo->List(BillQuery{}));
    const struct {
        const char* statement;
        const char* index;
    } cases[] = {
        {"`b`.`times_card_id` IN (", "idx_bills_times_card_id"},
        {"`times_card_id` = ? AND", "idx_bills_times_card_id"},
        {"`deleted_at` IS NOT NULL", "COVERING INDEX idx_bills_deleted_at"},
    };
    for (const auto& c : cases) {
        const std::string plan = db->PlanOf(c.statement);
        EXPECT_NE(plan.find(c.index), std::string::npos) << c.statement << "\n" << plan;
    }
}

}  // namespace
}  // namespace tellam::repository
