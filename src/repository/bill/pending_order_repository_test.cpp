/*
 * Runs the held-order methods of BillRepository against a migrated database and reads the stored
 * rows back. The fixture gives the repository a fake clock, so the save times that order the list
 * move only when a test moves them. Most tests create an order through one helper, then update,
 * cancel or complete it and check what was stored or which error came back. The last test races
 * two threads over one order to show that the row lock and the status check let a single
 * completion through.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "base/clock.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "platform/sql/errors.h"
#include "repository/bill/bill_repository.h"
#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using model::PendingOrder;
using namespace std::chrono_literals;

class PendingOrderRepositoryTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        clock_.Set(model::LocalMidnight(2026, 3, 10) + 9h);
        repo_ = NewBillRepository(tdb_.db, clock_);
    }

    PendingOrder Held(uint64_t member, std::vector<model::PendingOrderItem> items) {
        PendingOrder o;
        o.MemberID = member;
        o.MemberName = member ? "张三" : "";
        o.Items = std::move(items);
        o.EstimatedAmount = 1000;
        o.AdminID = 2;
        o.AdminName = "小王";
        EXPECT_TRUE(repo_->CreatePendingOrder(o));
        return o;
    }
    // A failed read gives the empty status, so the caller's comparison fails instead of reading
    // through an empty result.
    model::PendingOrderStatus StatusOf(uint64_t id) {
        auto o = repo_->FindPendingOrderByID(id);
        EXPECT_TRUE(o);
        return o ? o->Status : model::PendingOrderStatus("");
    }

    // Shared with the repository, which must see each later advance. Declared before `repo_`, so
    // it is destroyed after it.
    base::FakeClock clock_;
    std::shared_ptr<BillRepository> repo_;
};

TEST_P(PendingOrderRepositoryTest, TheListHoldsOnlyPendingOrdersMostRecentlySavedFirst) {
    PendingOrder a = Held(0, {});
    clock_.Advance(1min);
    PendingOrder b = Held(5, {{1, "洗车", 2}});
    clock_.Advance(1min);
    PendingOrder c = Held(0, {});
    ASSERT_TRUE(repo_->CancelPendingOrder(c.ID, 3));
    clock_.Advance(1min);
    // The saves fall at 9:00 (a), 9:01 (b) and 9:02 (c), and this one at 9:03. The list must then
    // give a before b, where sorting by id alone would give b first.
    ASSERT_TRUE(repo_->UpdatePendingOrder(a));  // saved again: now the newest

    auto list = repo_->ListPendingOrders();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].ID, a.ID);
    EXPECT_EQ((*list)[1].ID, b.ID);
    EXPECT_EQ((*list)[1].Items, (std::vector<model::PendingOrderItem>{{1, "洗车", 2}}));
    EXPECT_TRUE((*list)[1].TimedServiceIDs.empty());
}

TEST_P(PendingOrderRepositoryTest, NullListColumnsReadAsEmptyLists) {
    PendingOrder a = Held(0, {});
    ASSERT_TRUE(tdb_.db->Exec("UPDATE `pending_orders` SET `items` = NULL, `timed_service_ids` = NULL WHERE `id` = ?",
                              {a.ID}));
    auto o = repo_->FindPendingOrderByID(a.ID);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->Items.empty());
    EXPECT_TRUE(o->TimedServiceIDs.empty());
    auto missing = repo_->FindPendingOrderByID(a.ID + 100);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().Is(platform::sql::ErrRecordNotFound));
}

// On MySQL a save that writes exactly what the row holds, in the same
// millisecond, changes no row; it is still a save of a pending order.
TEST_P(PendingOrderRepositoryTest, AnUnchangedReSaveSucceedsAndKeepsTheFirstHolder) {
    PendingOrder a = Held(5, {{1, "洗车", 2}});
    // The update stamps `updated_at` from the clock, which stands still here, so both saves write
    // the same values. They succeed because the locked status read decides, not the number of
    // changed rows.
    a.UpdatedAt = clock_.Now();
    ASSERT_TRUE(repo_->UpdatePendingOrder(a)) << "same content, same instant";
    ASSERT_TRUE(repo_->UpdatePendingOrder(a)) << "and once more";

    PendingOrder changed = a;
    changed.MemberID = 6;
    changed.Items = {{3, "打蜡", 1}};
    changed.TimedServiceIDs = {7};
    // Zero must be stored like any other amount: the update writes its fixed list of columns and
    // skips none for being empty.
    changed.EstimatedAmount = 0;
    changed.AdminID = 9;  // not written: the order keeps who held it first
    changed.AdminName = "别人";
    ASSERT_TRUE(repo_->UpdatePendingOrder(changed));
    auto o = repo_->FindPendingOrderByID(a.ID);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->MemberID, 6u);
    EXPECT_EQ(o->EstimatedAmount, 0);
    EXPECT_EQ(o->TimedServiceIDs, (std::vector<uint64_t>{7}));
    EXPECT_EQ(o->AdminID, 2u);
    EXPECT_EQ(o->AdminName, "小王");
}

TEST_P(PendingOrderRepositoryTest, EveryTransitionLeavesOnlyAPendingOrder) {
    PendingOrder done = Held(0, {});
    PendingOrder cancelled = Held(0, {});
    ASSERT_TRUE(tdb_.db->WithTx([&](platform::sql::Tx& tx) {
        return completePendingOrderTx(tx, done.ID, 77, clock_.Now());
    }));
    ASSERT_TRUE(repo_->CancelPendingOrder(cancelled.ID, 3));
    EXPECT_EQ(StatusOf(done.ID), model::PendingOrderStatus::kCompleted);
    EXPECT_EQ(StatusOf(cancelled.ID), model::PendingOrderStatus::kCanceled);
    auto c = repo_->FindPendingOrderByID(cancelled.ID);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->CancelAdminID, 3u);
    auto d = repo_->FindPendingOrderByID(done.ID);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->CompletedBillID, 77u);

    // A completed order, a cancelled one and an id with no row must all give the same error from
    // each of the three operations.
    for (uint64_t id : {done.ID, cancelled.ID, cancelled.ID + 100}) {
        // The copy only supplies column values. The row is picked by `ID`, and its stored status
        // decides, not the one in this object.
        PendingOrder o = done;
        o.ID = id;
        auto update = repo_->UpdatePendingOrder(o);
        ASSERT_FALSE(update) << id;
        EXPECT_TRUE(update.error().Is(ErrPendingOrderGone));
        auto cancel = repo_->CancelPendingOrder(id, 3);
        ASSERT_FALSE(cancel) << id;
        EXPECT_TRUE(cancel.error().Is(ErrPendingOrderGone));
        auto complete = tdb_.db->WithTx(
            [&](platform::sql::Tx& tx) { return completePendingOrderTx(tx, id, 78, clock_.Now()); });
        ASSERT_FALSE(complete) << id;
        EXPECT_EQ(complete.error().Text(), "挂单不存在或已结账/已取消");
    }
    // Id 0 succeeds before any statement runs, unlike the missing id above, which fails.
    EXPECT_TRUE(tdb_.db->WithTx([&](platform::sql::Tx& tx) { return completePendingOrderTx(tx, 0, 79, clock_.Now()); }))
        << "a checkout that resumes no held order";
}

// Two tills check out the same held order at once: each completion runs in
// its own transaction, and exactly one of them may commit.
TEST_P(PendingOrderRepositoryTest, OfTwoCompletionsOfOneOrderExactlyOneCommits) {
    // Each round needs a new order, since a completed one can't be completed again.
    for (int round = 0; round < 5; ++round) {
        PendingOrder o = Held(0, {});
        std::barrier start(2);
        std::atomic<int> committed{0};
        // Sized beforehand so that each thread writes its own slot without a lock; the slots are
        // read after the join.
        std::vector<std::string> failures(2);
        std::vector<std::thread> tills;
        for (int t = 0; t < 2; ++t) {
            // `t` is captured by value because the loop changes it while the thread runs.
            tills.emplace_back([&, t] {
                // On MySQL both transactions are open before either writes, so
                // the second one's update waits on the row lock of the first.
                // SQLite's BEGIN IMMEDIATE already waits for the other writer.
                const bool mysql = tdb_.db->dialect() == platform::sql::Dialect::MySQL;
                // Waiting after the begin would hang on SQLite: the first till would hold the
                // write lock at the barrier while the second, stuck in its begin, never reached
                // it.
                if (!mysql) start.arrive_and_wait();
                auto run = [&]() -> Status {
                    auto tx = tdb_.db->Begin();
                    if (mysql) start.arrive_and_wait();  // even after a failed begin, or the other waits for good
                    if (!tx) return Fail(tx.error());
                    // The loser gets the row once the winner has committed, reads a status that is
                    // no longer pending and returns here, before its own commit.
                    TL_CHECK(completePendingOrderTx(**tx, o.ID, 100 + static_cast<uint64_t>(t), clock_.Now()));
                    return (*tx)->Commit();
                };
                if (auto st = run(); st) {
                    ++committed;
                } else {
                    failures[static_cast<size_t>(t)] = st.error().Text();
                    // Losing through another error, such as a deadlock, fails the test. The
                    // failure is not fatal, so the thread still ends and can be joined.
                    if (!st.error().Is(ErrPendingOrderGone)) ADD_FAILURE() << st.error().Details();
                }
            });
        }
        // Join before the first assertion: a fatal one returns from the test, and destroying a
        // running thread object ends the process.
        for (auto& th : tills) th.join();
        ASSERT_EQ(committed.load(), 1) << "round " << round;
        // With one commit, one slot is still empty. If till 0 won, `failures[0]` is empty and the
        // loser's text is in `failures[1]`.
        const std::string& lost = failures[0].empty() ? failures[1] : failures[0];
        EXPECT_EQ(lost, "挂单不存在或已结账/已取消") << "round " << round;
        auto done = repo_->FindPendingOrderByID(o.ID);
        ASSERT_TRUE(done);
        EXPECT_EQ(done->Status, model::PendingOrderStatus::kCompleted);
        EXPECT_TRUE(done->CompletedBillID == 100 || done->CompletedBillID == 101);
    }
}

TL_INSTANTIATE_FOR_ENGINES(PendingOrderRepositoryTest);

}  // namespace
}  // namespace tellam::repository
