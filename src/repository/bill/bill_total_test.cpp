#include "repository/bill/bill_total.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <string>
#include <vector>

#include "base/clock.h"
#include "model/bill.h"
#include "model/bill_item.h"
#include "model/bill_total.h"
#include "model/migrate.h"
#include "model/record_store.h"
#include "repository/bill/bill_repository.h"
#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using model::Bill;
using platform::sql::TimePoint;
using platform::sql::Tx;
using namespace std::chrono_literals;

const TimePoint kAt = TimePoint(std::chrono::seconds(1714528800));

using IDList = std::vector<uint64_t>;

// The bill list's answers against the plain statements they stand in for:
// COUNT(*) of the live bills and one statement sorting whole rows.
class BillTotalTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        repo_ = NewBillRepository(tdb_.db, base::SystemClock());
    }

    platform::sql::DB& db() { return *tdb_.db; }

    // `n` bills through the writers' lock in one transaction, three to each
    // second so that the id breaks ties; every fifth cancelled, every
    // seventh refunded, every third with two lines. Their ids.
    IDList Write(int n, TimePoint from = kAt) {
        IDList ids;
        auto st = db().WithTx([&](Tx& tx) -> Status {
            for (int i = 0; i < n; ++i) {
                Bill b;
                b.Status = model::BillStatus(i % 5 == 0   ? model::BillStatus::kCanceled
                                             : i % 7 == 0 ? model::BillStatus::kRefund
                                                          : model::BillStatus::kNormal);
                b.MemberID = static_cast<uint64_t>(i % 4);
                b.TotalAmount = b.PaidAmount = 100 + i;
                b.AdminID = 1;
                b.CreatedAt = from + std::chrono::seconds(i / 3);
                TL_CHECK(holdBillTotal(tx));
                TL_CHECK(model::Insert(tx, b, b.CreatedAt));
                for (int k = 0; k < (i % 3 == 0 ? 2 : 0); ++k) {
                    model::BillItem line;
                    line.BillID = b.ID;
                    line.ItemName = "洗车" + std::to_string(k);
                    line.UnitPrice = 50;
                    line.PriceType = model::PriceType(model::PriceType::kNormal);
                    TL_CHECK(model::Insert(tx, line, b.CreatedAt));
                }
                ids.push_back(b.ID);
            }
            return Ok();
        });
        EXPECT_TRUE(st) << st.error().Text();
        return ids;
    }

    void Delete(uint64_t id) {
        auto st = repo_->Delete(id);
        ASSERT_TRUE(st) << st.error().Text();
    }

    IDList Column(const std::string& sql, const platform::sql::Args& args = {}) {
        auto rows = db().Query(sql, args);
        EXPECT_TRUE(rows) << rows.error().Text();
        IDList out;
        if (rows)
            for (const auto& r : rows->rows) out.push_back(r.Get<uint64_t>(0));
        return out;
    }

    uint64_t Through() { return Column("SELECT `through_bill_id` FROM `bill_totals` WHERE `id` = 1").at(0); }

    // Every page of `size` (and the one past the end) as the list answers
    // it and as the plain statements do, `where` being the filter of `q` in
    // SQL.
    void ExpectPlain(BillQuery q, const std::string& where, const platform::sql::Args& args,
                     const char* when) {
        const std::string cond = " WHERE `deleted_at` IS NULL" + (where.empty() ? "" : " AND " + where);
        const int64_t total = static_cast<int64_t>(Column("SELECT COUNT(*) FROM `bills`" + cond, args).at(0));
        std::map<uint64_t, IDList> lines;
        auto all = db().Query("SELECT `bill_id`, `id` FROM `bill_items` ORDER BY `id`");
        ASSERT_TRUE(all) << all.error().Text();
        for (const auto& r : all->rows) lines[r.Get<uint64_t>(0)].push_back(r.Get<uint64_t>(1));
        q.PageSize = 40;
        for (q.Page = 1; q.Page <= total / q.PageSize + 2; ++q.Page) {
            auto page = repo_->List(q);
            ASSERT_TRUE(page) << page.error().Text();
            EXPECT_EQ(page->Total, total) << when;
            platform::sql::Args paged = args;
            paged.emplace_back(q.PageSize);
            paged.emplace_back((q.Page - 1) * q.PageSize);
            const IDList want = Column(
                "SELECT `id` FROM `bills`" + cond + " ORDER BY `created_at` DESC, `id` DESC LIMIT ? OFFSET ?",
                paged);
            IDList got;
            for (const auto& b : page->Rows) {
                got.push_back(b.ID);
                IDList got_lines;
                for (const auto& it : b.Items) got_lines.push_back(it.ID);
                EXPECT_EQ(got_lines, lines[b.ID]) << when << ": the lines of bill " << b.ID;
            }
            ASSERT_EQ(got, want) << when << ", page " << q.Page;
        }
    }

    void ExpectPlain(const char* when) {
        ExpectPlain({}, "", {}, when);
        BillQuery cancelled;
        cancelled.Status = model::BillStatus(model::BillStatus::kCanceled);
        ExpectPlain(cancelled, "`status` = ?",
                    {platform::sql::Value(std::string(model::BillStatus::kCanceled))}, when);
        BillQuery member;
        member.MemberID = 3;
        ExpectPlain(member, "`member_id` = ?", {platform::sql::Value(uint64_t{3})}, when);
    }

    std::shared_ptr<BillRepository> repo_;
};

TEST_P(BillTotalTest, TheListAnswersAsThePlainStatementsAsTheCheckpointMoves) {
    if (!Ready()) return;
    ExpectPlain("no bills");

    IDList first = Write(30);
    Delete(first[0]);
    Delete(first[10]);
    ExpectPlain("a short tail with deleted bills");
    EXPECT_EQ(Through(), 0u) << "a short tail is counted, the checkpoint stays";

    IDList second = Write(static_cast<int>(kBillTailLimit) + 5, kAt + 1h);
    ExpectPlain("a long tail");
    EXPECT_EQ(Through(), second.back()) << "the first list past the limit moves the checkpoint";

    // Bills at or below the checkpoint deleted afterwards, and bills after it.
    Delete(first[5]);
    Delete(second[20]);
    Delete(second.back());
    IDList third = Write(7, kAt - 1h);  // older than every bill: the last page
    Delete(third[0]);
    ExpectPlain("deletions on both sides of the checkpoint and new bills");

    Write(static_cast<int>(kBillTailLimit), kAt + 2h);
    ExpectPlain("the checkpoint moved again");
    EXPECT_EQ(Through(), Column("SELECT MAX(`id`) FROM `bills`").at(0));
}

// A file from before the count was kept has no row until the program next
// opens it: its lists count every bill; the migration then starts the count
// from nothing.
TEST_P(BillTotalTest, AFileWithoutTheCountCountsEveryBillUntilMigrated) {
    if (!Ready()) return;
    IDList bills = Write(20);
    Delete(bills[3]);
    ASSERT_TRUE(db().Exec("DELETE FROM `bill_totals`"));
    ExpectPlain("no checkpoint row");

    model::MigrateOptions options;
    options.initialPassword = testing::kTestInitialPassword;
    ASSERT_TRUE(model::AutoMigrate(db(), infra::logger::NewDiscard(), base::SystemClock(), options));
    EXPECT_EQ(Through(), 0u);
    ExpectPlain("migrated");
}

// On MySQL transactions commit in any order of their ids: the checkpoint
// must not pass a bill whose transaction is still open, or that bill would
// never be counted. (On SQLite the open transaction keeps every other writer
// out.)
TEST_P(BillTotalTest, TheCheckpointWaitsForABillStillUncommitted) {
    if (!Ready()) return;
    if (GetParam() == testing::Engine::SQLite) GTEST_SKIP() << "SQLite lets one writer in at a time";
    auto open = db().Begin();
    ASSERT_TRUE(open) << open.error().Text();
    Bill early;
    early.TotalAmount = early.PaidAmount = 4321;
    early.AdminID = 1;
    early.CreatedAt = kAt;
    ASSERT_TRUE(holdBillTotal(**open));
    ASSERT_TRUE(model::Insert(**open, early, kAt));

    // Later bills commit, on another thread, and a list there finds a long
    // tail: it may not move the checkpoint past the open bill.
    auto total = [&] {
        BillQuery q;
        auto page = repo_->List(q);
        EXPECT_TRUE(page) << page.error().Text();
        return page ? page->Total : -1;
    };
    const int later = static_cast<int>(kBillTailLimit) + 5;
    const int64_t before = std::async(std::launch::async, [&] {
                               Write(later);
                               return total();
                           }).get();
    EXPECT_EQ(before, later);
    EXPECT_LT(Through(), early.ID);

    ASSERT_TRUE((*open)->Commit());
    EXPECT_EQ(std::async(std::launch::async, total).get(), later + 1);
    ExpectPlain("committed");
}

// A cancel or refund holds its bill's row to the end of its transaction. The
// checkpoint moves over such a bill (it is committed) without waiting for
// the row: checkouts wait for the move, and a checkout may hold the member
// the cancel needs next.
TEST_P(BillTotalTest, TheCheckpointMovesPastABillAnotherTransactionHolds) {
    if (!Ready()) return;
    if (GetParam() == testing::Engine::SQLite) GTEST_SKIP() << "SQLite lets one writer in at a time";
    const IDList bills = Write(static_cast<int>(kBillTailLimit) + 5);
    auto open = db().Begin();
    ASSERT_TRUE(open) << open.error().Text();
    ASSERT_TRUE(model::LockByID<Bill>(**open, bills[3]));

    auto page = std::async(std::launch::async, [&] { return repo_->List({}); }).get();
    ASSERT_TRUE(page) << page.error().Text();
    EXPECT_EQ(page->Total, static_cast<int64_t>(bills.size()));
    EXPECT_EQ(Through(), bills.back()) << "the checkpoint waited for the held bill";
    ASSERT_TRUE((*open)->Rollback());
    ExpectPlain("held bill released");
}

TL_INSTANTIATE_FOR_ENGINES(BillTotalTest);

}  // namespace
}  // namespace tellam::repository
