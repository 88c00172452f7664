/*
 * Runs the generic record store against real databases and checks what ends up in the rows. Each
 * test gets its own migrated database from SetUp, writes records through the store, then reads
 * them back, sometimes with deleted rows included. Fixed times are passed in where a timestamp is
 * checked later; elsewhere the system clock will do. Reads by id return a result around an
 * optional, so tests check twice: first that the query worked, then that a row was found.
 */
#include "model/record_store.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "model/admin.h"
#include "model/consume_item.h"
#include "model/member.h"
#include "model/notification.h"
#include "model/pending_order.h"
#include "model/schema_tables.h"
#include "model/trade.h"
#include "platform/sql/errors.h"
#include "platform/sql/schema.h"
#include "testing/test_database.h"

namespace tellam::model {
namespace {

using std::chrono::system_clock;
using testing::Engine;

// Whole seconds, so that expected times can be compared exactly with what a database returns.
system_clock::time_point At(int64_t unix_seconds) {
    return system_clock::time_point(std::chrono::seconds(unix_seconds));
}

// Each test runs on SQLite and, when a server is configured, on MySQL, each
// time on a fresh database with every table of the schema.
class RecordStoreTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        tdb_ = testing::OpenTestDatabase(GetParam());
        // Has to come before the migration: db() dereferences the opened database, and an engine
        // that is not available gives a reason to skip instead.
        if (!tdb_.skipReason.empty()) GTEST_SKIP() << tdb_.skipReason;
        for (const auto* t : SchemaTables()) ASSERT_TRUE(platform::sql::MigrateTable(db(), *t)) << t->name;
    }
    platform::sql::DB& db() { return *tdb_.db; }

    testing::TestDatabase tdb_;
};

// StampNew gives a new row the same creation and update time. The extra 250 milliseconds show that
// the time columns keep fractions of a second on both engines.
TEST_P(RecordStoreTest, InsertStampsTimesAndReadsEveryColumnBack) {
    Member m;
    m.Nickname = "张三";
    m.Phone = "13800000000";
    m.Gender = Gender("");  // written as the column default
    m.Balance = 12345;
    m.LevelID = 2;
    m.Birthday = At(946656000);  // 2000-01-01 00:00 +08:00
    m.AdminID = 1;
    ASSERT_TRUE(Insert(db(), m, At(1714530030) + std::chrono::milliseconds(250)));
    EXPECT_GT(m.ID, 0u);

    // Reads into a new object, so the checks see the stored row and not the members set above.
    // Gender shows the difference: it was empty in `m` and comes back as "secret".
    auto back = FindByID<Member>(db(), m.ID);
    ASSERT_TRUE(back) << back.error().Text();
    ASSERT_TRUE(*back);
    EXPECT_EQ((*back)->Nickname, "张三");
    EXPECT_EQ((*back)->Gender, "secret");
    EXPECT_EQ((*back)->Balance, 12345);
    EXPECT_EQ((*back)->LevelID, 2u);
    EXPECT_EQ((*back)->Birthday, m.Birthday);
    EXPECT_EQ((*back)->CreatedAt, At(1714530030) + std::chrono::milliseconds(250));
    EXPECT_EQ((*back)->UpdatedAt, (*back)->CreatedAt);
    EXPECT_FALSE((*back)->LastRechargeAt);
}

// The column default for `enabled` is 1, so this fails if the insert leaves out false values and
// lets the database fill them in.
TEST_P(RecordStoreTest, ValuesAskedForAreStoredEvenWhereTheDefaultDiffers) {
    ConsumeItem item;
    item.Name = "停用项目";
    item.NormalPrice = 100;
    item.MemberPrice = 80;
    item.Enabled = false;
    ASSERT_TRUE(Insert(db(), item, base::SystemClock().Now()));
    auto back = FindByID<ConsumeItem>(db(), item.ID);
    ASSERT_TRUE(back && *back);
    EXPECT_FALSE((*back)->Enabled);
}

TEST_P(RecordStoreTest, StampDeletionHidesTheRowAndFreesItsPhone) {
    Member a;
    a.Phone = "13900000001";
    a.AdminID = 1;
    ASSERT_TRUE(Insert(db(), a, At(1714530000)));
    Member dup = a;
    // The copy brought along the id of `a`. With 0 the insert omits the id column, so the refusal
    // can only come from the unique index on deletion stamp and phone, where both rows would hold
    // 0 and the same number.
    dup.ID = 0;
    auto refused = Insert(db(), dup, base::SystemClock().Now());
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Is(platform::sql::ErrDuplicateKey)) << refused.error().Text();

    auto changed = SoftDeleteByID<Member>(db(), a.ID, At(1714540000));
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, 1);
    // The update matches only rows whose `deleted_at` is 0, so a second deletion changes nothing
    // and the first deletion time stays, as the 1714540000 below confirms.
    EXPECT_EQ(*SoftDeleteByID<Member>(db(), a.ID, base::SystemClock().Now()), 0);  // already deleted

    auto live = FindByID<Member>(db(), a.ID);
    ASSERT_TRUE(live);
    EXPECT_FALSE(*live);
    auto all = FindByID<Member>(db(), a.ID, Scope::WithDeleted);
    ASSERT_TRUE(all && *all);
    EXPECT_EQ((*all)->DeletedAt, 1714540000u);
    // A deletion changes only its deletion column.
    EXPECT_EQ((*all)->UpdatedAt, At(1714530000));

    // The same phone is now accepted: the deleted row is indexed under 1714540000 and the new one
    // under 0, so the pairs differ. One live row and two in total remain.
    dup.ID = 0;
    EXPECT_TRUE(Insert(db(), dup, base::SystemClock().Now()));
    EXPECT_EQ(*Count<Member>(db()), 1);
    EXPECT_EQ(*Count<Member>(db(), {}, {}, Scope::WithDeleted), 2);
}

TEST_P(RecordStoreTest, LockByIDReadsOnlyALiveRowInsideTheTransaction) {
    Member live, gone;
    live.Phone = "13900000011";
    live.Points = -7;
    gone.Phone = "13900000012";
    ASSERT_TRUE(Insert(db(), live, base::SystemClock().Now()));
    ASSERT_TRUE(Insert(db(), gone, base::SystemClock().Now()));
    ASSERT_TRUE(SoftDeleteByID<Member>(db(), gone.ID, base::SystemClock().Now()));

    // The callback returns a Status, so the fatal ASSERT macros cannot be used inside it. Each
    // EXPECT is therefore followed by an `if` before the result is used.
    ASSERT_TRUE(db().WithTx([&](platform::sql::Tx& tx) -> Status {
        auto m = LockByID<Member>(tx, live.ID);
        EXPECT_TRUE(m) << m.error().Text();
        if (m) {
            EXPECT_EQ(m->Points, -7);
        }
        // A deleted row and an id that was never inserted must give the same error, so callers
        // handle a single "not found" case.
        for (uint64_t id : {gone.ID, gone.ID + 100}) {
            auto missing = LockByID<Member>(tx, id);
            EXPECT_FALSE(missing);
            if (!missing) {
                EXPECT_TRUE(missing.error().Is(platform::sql::ErrRecordNotFound)) << id;
            }
        }
        return Ok();
    }));
}

TEST_P(RecordStoreTest, TimeDeletionAndUpdates) {
    Admin a;
    a.Username = "cashier1";
    a.Password = "hash";
    ASSERT_TRUE(Insert(db(), a, At(1714530000)));
    a.Nickname = "收银一";
    auto changed = Update(db(), a, At(1714531000));
    ASSERT_TRUE(changed) << changed.error().Text();
    EXPECT_EQ(*changed, 1);
    // Writes only `remark` and the update time. The object `a` is not refreshed and still has its
    // old remark, so a later full Update from it would put the old value back if the row were
    // live.
    ASSERT_TRUE(UpdateColumns<Admin>(db(), a.ID, {{"remark", "夜班"}}, At(1714532000)));
    auto back = FindByID<Admin>(db(), a.ID);
    ASSERT_TRUE(back && *back);
    EXPECT_EQ((*back)->Nickname, "收银一");
    EXPECT_EQ((*back)->Remark, "夜班");
    EXPECT_EQ((*back)->CreatedAt, At(1714530000));
    EXPECT_EQ((*back)->UpdatedAt, At(1714532000));

    ASSERT_TRUE(SoftDeleteByID<Admin>(db(), a.ID, At(1714533000)));
    EXPECT_EQ(*Update(db(), a, base::SystemClock().Now()),
              0);  // a deleted row is not written through the record
    auto deleted = Select<Admin>(db(), "`username` = ?", {"cashier1"}, {}, Scope::WithDeleted);
    ASSERT_TRUE(deleted);
    ASSERT_EQ(deleted->size(), 1u);
    EXPECT_EQ((*deleted)[0].DeletedAt, At(1714533000));
    // Still the time of the UpdateColumns call: neither the deletion at 1714533000 nor the refused
    // Update touched it.
    EXPECT_EQ((*deleted)[0].UpdatedAt, At(1714532000));
    EXPECT_TRUE(Select<Admin>(db(), "`username` = ?", {"cashier1"})->empty());

    // The user name stays taken by the deleted account.
    Admin again;
    again.Username = "cashier1";
    again.Password = "hash";
    // Unlike the phone of a member, the unique index here covers `username` alone, so deleting the
    // account does not free the name.
    EXPECT_FALSE(Insert(db(), again, base::SystemClock().Now()));
}

TEST_P(RecordStoreTest, DeduplicatedPublishInsertsOnce) {
    Notification n;
    n.Type = NotificationType(NotificationType::kUpdateAvailable);
    n.Title = "新版本";
    n.Content = "1.2.0";
    n.DedupKey = "update:1.2.0";
    auto first = InsertIgnore(db(), n, base::SystemClock().Now());
    ASSERT_TRUE(first) << first.error().Text();
    EXPECT_TRUE(*first);
    EXPECT_GT(n.ID, 0u);
    // Deleting the first notice must not let it be published again. The unique index is on
    // `dedup_key` alone, so the deleted row still causes the conflict.
    ASSERT_TRUE(SoftDeleteByID<Notification>(db(), n.ID, base::SystemClock().Now()));

    Notification again = n;
    again.ID = 0;
    auto second = InsertIgnore(db(), again, base::SystemClock().Now());
    ASSERT_TRUE(second) << second.error().Text();
    EXPECT_FALSE(*second);
    // On a conflict InsertIgnore returns before it assigns an id, so 0 tells the caller that this
    // object has no row of its own.
    EXPECT_EQ(again.ID, 0u);
    EXPECT_EQ(*Count<Notification>(db(), {}, {}, Scope::WithDeleted), 1);

    // Only the uniqueness conflict is ignored.
    Notification bad;
    bad.Type = NotificationType(NotificationType::kUpdateAvailable);
    bad.Title = std::string(300, 'x');
    bad.Content = "x";
    // A key not used before, so a refusal cannot be put down to the uniqueness conflict.
    bad.DedupKey = "other";
    // SQLite does not enforce text lengths; MySQL refuses the over-long title.
    if (GetParam() == Engine::MySQL) {
        EXPECT_FALSE(InsertIgnore(db(), bad, base::SystemClock().Now()));
    }
}

TEST_P(RecordStoreTest, TradeOptionalsAndHeldOrderListsRoundTrip) {
    Trade t;
    t.Type = TradeAction(TradeAction::kRecharge);
    t.MemberID = 3;
    t.BalanceDelta = 1200;
    t.CashDelta = 1000;
    t.RechargeID = 5;
    t.RechargeAmt = 1000;
    t.GiftAmt = 200;
    t.AdminID = 1;
    ASSERT_TRUE(Insert(db(), t, base::SystemClock().Now()));
    auto back = FindByID<Trade>(db(), t.ID);
    ASSERT_TRUE(back && *back);
    // Never set, so it must come back empty and not as bill 0.
    EXPECT_FALSE((*back)->BillID);
    EXPECT_EQ((*back)->RechargeID, 5u);
    EXPECT_EQ((*back)->GiftAmt, 200);
    EXPECT_EQ((*back)->PayChannel, "cash");

    PendingOrder o;
    o.Items = {{3, "洗剪吹", 2}};
    o.TimedServiceIDs = {8};
    PendingOrder amount;
    amount.Mode = PendingOrderMode(PendingOrderMode::kAmount);
    amount.TotalAmount = 5000;
    ASSERT_TRUE(Insert(db(), o, base::SystemClock().Now()));
    ASSERT_TRUE(Insert(db(), amount, base::SystemClock().Now()));
    // Plain SQL shows the stored form, which the record hides: `items` is an empty JSON list and
    // `timed_service_ids` is NULL, yet both read back as empty lists below.
    auto raw = db().QueryRow("SELECT items, timed_service_ids FROM pending_orders WHERE id = ?", {amount.ID});
    ASSERT_TRUE(raw && *raw);
    EXPECT_EQ((*raw)->Get<std::string>(0), "[]");
    EXPECT_TRUE((*raw)->IsNull(1));
    // Without an ORDER BY the database may return rows in any order; sorting by id puts `o`,
    // inserted first, at index 0.
    auto orders = Select<PendingOrder>(db(), {}, {}, "ORDER BY `id`");
    ASSERT_TRUE(orders);
    ASSERT_EQ(orders->size(), 2u);
    EXPECT_EQ((*orders)[0].Items, o.Items);
    EXPECT_EQ((*orders)[0].TimedServiceIDs, o.TimedServiceIDs);
    EXPECT_TRUE((*orders)[1].Items.empty());
    EXPECT_TRUE((*orders)[1].TimedServiceIDs.empty());
}

// Both engines are registered everywhere; SetUp skips the one that cannot be opened. The lambda
// puts the engine's name in the test name in place of a number, and such names must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, RecordStoreTest, ::testing::Values(Engine::SQLite, Engine::MySQL),
                         [](const auto& info) { return std::string(testing::EngineName(info.param)); });

}  // namespace
}  // namespace tellam::model
