/*
 * Exercises the points ledger on a migrated database, once for each engine the suite is
 * instantiated with. Manual changes go through the repository, which opens its own transaction,
 * while awards go through `applyPointAwards` inside a transaction that the test opens and may
 * fail. The tests compare the member's stored points with the ledger rows, since the two must move
 * together. A fake clock stamps the repository's rows, so a test sets the time before it writes
 * and can then check exact instants and day limits. The member has to be inserted first, because a
 * change locks that member's row.
 */
#include "repository/points/point_repository.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/clock.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "platform/sql/errors.h"
#include "repository/points/point_ledger.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using model::PointRecord;
using model::PointType;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;
using testing::Engine;

// 2024-05-01 00:00:00 +08:00.
const platform::sql::TimePoint kMay1 = platform::sql::TimePoint(seconds(1714492800));

class PointRepositoryTest : public testing::MigratedDatabaseTest {
protected:
    // The base sets up the database first. When it is not ready this returns early and `repo_`
    // stays null.
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        clock_.Set(kMay1 + hours(10));
        repo_ = NewPointRepository(tdb_.db, clock_);
    }
    platform::sql::DB& db() { return *tdb_.db; }

    // The member's ledger in the order it was written.
    std::vector<PointRecord> Ledger(uint64_t member) {
        // Ids grow with each insert, so sorting by id gives the order of writing even for rows
        // that share one instant. The check is an EXPECT because gtest's fatal ASSERT cannot be
        // used in a function that returns a value.
        auto rows = model::Select<PointRecord>(db(), "`member_id` = ?", {member}, "ORDER BY `id`");
        EXPECT_TRUE(rows) << rows.error().Text();
        return rows ? *rows : std::vector<PointRecord>{};
    }

    // The repository keeps a reference to this clock, so the clock is declared first: members are
    // destroyed in reverse order, and `repo_` lets go before the clock ends.
    base::FakeClock clock_;
    std::shared_ptr<PointRepository> repo_;
};

TEST_P(PointRepositoryTest, ManualChangesMayGoBelowZeroAndEachRowCarriesItsBalances) {
    const uint64_t m = testing::InsertMember(db(), "13800000001", 20);

    // The caller passes a positive 50 and the repository turns it into a delta of −50: 20 − 50 =
    // −30. The next change starts from there: −30 + 5 = −25.
    EXPECT_EQ(repo_->Deduct({m, 50, "兑换礼品", 1}).value(), (PointBalances{20, -30}));
    clock_.Advance(minutes(1));
    EXPECT_EQ(repo_->Add({m, 5, "补录", 1}).value(), (PointBalances{-30, -25}));
    EXPECT_EQ(testing::StoredPoints(db(), m), -25);

    auto rows = Ledger(m);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Type, PointType::kDeduct);
    EXPECT_EQ(rows[0].Delta, -50);
    EXPECT_EQ(rows[0].PointsPre, 20);
    EXPECT_EQ(rows[0].PointsPost, -30);
    EXPECT_EQ(rows[0].Reason, "兑换礼品");
    // A manual change has no award rule, base amount or recharge behind it, so these three stay
    // empty or zero.
    EXPECT_EQ(rows[0].Rule, "");
    EXPECT_EQ(rows[0].BaseAmount, 0);
    EXPECT_FALSE(rows[0].RechargeID);
    EXPECT_EQ(rows[0].AdminID, 1u);
    EXPECT_EQ(rows[0].CreatedAt, kMay1 + hours(10));
    EXPECT_EQ(rows[1].Type, PointType::kManualAdd);
    EXPECT_EQ(rows[1].Delta, 5);
    EXPECT_EQ(rows[1].CreatedAt, kMay1 + hours(10) + minutes(1));
}

TEST_P(PointRepositoryTest, AMissingOrDeletedMemberChangesNothing) {
    const uint64_t gone = testing::InsertMember(db(), "13800000002", 7);
    testing::DeleteMember(db(), gone);
    // Two kinds of absence must fail alike: an id whose row is soft-deleted and an id that no
    // member has.
    for (uint64_t id : {gone, gone + 100}) {
        auto added = repo_->Add({id, 10, "补录", 1});
        ASSERT_FALSE(added);
        EXPECT_TRUE(added.error().Is(platform::sql::ErrRecordNotFound)) << added.error().Text();
        auto deducted = repo_->Deduct({id, 10, "扣除", 1});
        ASSERT_FALSE(deducted);
        EXPECT_TRUE(deducted.error().Is(platform::sql::ErrRecordNotFound));
    }
    // The deleted member's row is still stored, so its balance can be read and must be the 7 it
    // was inserted with. The count covers the whole ledger, not just this member.
    EXPECT_EQ(testing::StoredPoints(db(), gone), 7);
    EXPECT_EQ(model::Count<PointRecord>(db()).value(), 0);
}

TEST_P(PointRepositoryTest, AwardsRunInTheCallersTransactionAndRollBackWithIt) {
    const uint64_t m = testing::InsertMember(db(), "13800000003", 100);
    // Each input is a rule, a delta and a base amount. From 100 points the two rows go 100 − 123 =
    // −23 and then −23 − 10 = −33.
    const std::vector<PointAwardInput> revoke{{"recharge_at_par", -123, 12345}, {"bonus", -10, 12345}};

    // A later step of the caller fails: nothing of the awards stays.
    const Error later = Error::New("充值写入失败");
    // An error returned from the callback rolls the transaction back and comes out of `WithTx`, so
    // both the new balance and its rows must vanish.
    auto failed = db().WithTx([&](platform::sql::Tx& tx) -> Status {
        auto member = TL_TRY(model::LockByID<model::Member>(tx, m));
        // The member is passed in already locked, and the call updates the record in memory as
        // well as the table.
        TL_CHECK(applyPointAwards(tx, kMay1, member, PointType(PointType::kAwardRevoke), revoke, 42, "", 1));
        EXPECT_EQ(member.Points, -33) << "the caller's later steps see the new balance";
        return Fail(later);
    });
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().Is(later));
    EXPECT_EQ(testing::StoredPoints(db(), m), 100);
    EXPECT_TRUE(Ledger(m).empty());

    ASSERT_TRUE(db().WithTx([&](platform::sql::Tx& tx) -> Status {
        auto member = TL_TRY(model::LockByID<model::Member>(tx, m));
        // An empty list of awards succeeds and leaves `member` as it was, so the second call still
        // starts at 100. The row count below proves that nothing was written for it.
        TL_CHECK(applyPointAwards(tx, kMay1, member, PointType(PointType::kAward), {}, 42, "", 1));
        return applyPointAwards(tx, kMay1, member, PointType(PointType::kAwardRevoke), revoke, 42, "", 1);
    }));
    EXPECT_EQ(testing::StoredPoints(db(), m), -33);
    auto rows = Ledger(m);
    ASSERT_EQ(rows.size(), 2u) << "no awards write no row";
    EXPECT_EQ(rows[0].Rule, "recharge_at_par");
    EXPECT_EQ(rows[0].PointsPre, 100);
    EXPECT_EQ(rows[0].PointsPost, -23);
    EXPECT_EQ(rows[0].BaseAmount, 12345);
    EXPECT_EQ(rows[0].RechargeID, std::optional<uint64_t>(42));
    EXPECT_EQ(rows[1].PointsPre, -23);
    EXPECT_EQ(rows[1].PointsPost, -33);
}

TEST_P(PointRepositoryTest, AStaleMemberRecordIsRefusedRatherThanOverwritingTheBalance) {
    const uint64_t m = testing::InsertMember(db(), "13800000004", 10);
    // This copy is read without a lock and still says 10 after the next line has moved the stored
    // balance to 15. An award computed from it would write 11 and lose the 5 points.
    auto stale = model::FindByID<model::Member>(db(), m).value().value();
    ASSERT_TRUE(repo_->Add({m, 5, "补录", 1}));

    auto st = db().WithTx([&](platform::sql::Tx& tx) -> Status {
        return applyPointAwards(tx, kMay1, stale, PointType(PointType::kAward), {{"recharge_at_par", 1, 100}},
                                7, "", 1);
    });
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().Is(ErrPointsMoved)) << st.error().Text();
    // The refused award of 1 point leaves no trace: the balance stays 15 and the one row is that
    // of the manual change.
    EXPECT_EQ(testing::StoredPoints(db(), m), 15);
    EXPECT_EQ(Ledger(m).size(), 1u);
}

TEST_P(PointRepositoryTest, ConcurrentChangesOfOneMemberLoseNoUpdate) {
    const uint64_t m = testing::InsertMember(db(), "13800000005", 0);
    constexpr int kThreads = 6, kEach = 10;
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so the vector needs no lock. The texts are checked on
    // the main thread after the joins.
    std::vector<std::string> failures(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                auto r = t % 2 == 0 ? repo_->Add({m, 3, "并发添加", 1}) : repo_->Deduct({m, 1, "并发扣除", 1});
                if (!r) failures[t] = r.error().Text();
            }
        });
    }
    for (auto& th : threads) th.join();
    for (const auto& f : failures) EXPECT_EQ(f, "");

    // Three threads add 3 points ten times and three deduct 1 point ten times: 90 − 30 = 60.
    const int64_t want = (kThreads / 2) * kEach * 3 - (kThreads / 2) * kEach;
    EXPECT_EQ(testing::StoredPoints(db(), m), want);
    // Written one after another: each row starts where the one before ended.
    auto rows = Ledger(m);
    ASSERT_EQ(rows.size(), size_t(kThreads * kEach));
    int64_t balance = 0;
    // The final sum alone would not show where an update was lost. Two changes that read the same
    // balance would give two rows with equal `PointsPre`, which breaks this chain at the exact
    // row.
    for (const auto& r : rows) {
        EXPECT_EQ(r.PointsPre, balance) << "row " << r.ID;
        EXPECT_EQ(r.PointsPost, r.PointsPre + r.Delta);
        balance = r.PointsPost;
    }
    EXPECT_EQ(balance, want);
}

TEST_P(PointRepositoryTest, ListsFilterByMemberTypeAndWholeLocalDaysNewestFirst) {
    const uint64_t a = testing::InsertMember(db(), "13800000006", 0);
    const uint64_t b = testing::InsertMember(db(), "13800000007", 0);
    // This account makes one of the rows and is deleted before the listing, to show what a row
    // looks like when its account is gone.
    model::Admin clerk;
    clerk.Username = "clerk";
    clerk.Nickname = "店员";
    ASSERT_TRUE(model::Insert(db(), clerk, base::SystemClock().Now()));

    auto at = [&](platform::sql::TimePoint t) { clock_.Set(t); };
    at(kMay1 - seconds(1));  // April 30, 23:59:59
    ASSERT_TRUE(repo_->Add({a, 1, "r", 1}));
    const uint64_t aprilLast = Ledger(a).back().ID;
    at(kMay1);  // two rows of one instant
    ASSERT_TRUE(repo_->Add({a, 1, "r", clerk.ID}));
    const uint64_t twin1 = Ledger(a).back().ID;
    ASSERT_TRUE(repo_->Deduct({b, 1, "r", 1}));
    const uint64_t twin2 = Ledger(b).back().ID;
    // This is the last millisecond of the day and must still count as May 1, while the row at the
    // following midnight must not. An end limit cut at 23:59:59 would lose it.
    at(kMay1 + hours(24) - std::chrono::milliseconds(1));  // May 1, 23:59:59.999
    ASSERT_TRUE(repo_->Deduct({a, 1, "r", 1}));
    const uint64_t mayLast = Ledger(a).back().ID;
    at(kMay1 + hours(24));  // May 2, midnight
    ASSERT_TRUE(repo_->Add({b, 1, "r", 1}));
    const uint64_t may2 = Ledger(b).back().ID;
    ASSERT_TRUE(model::SoftDeleteByID<model::Admin>(db(), clerk.ID, base::SystemClock().Now()));

    struct Case {
        const char* name;
        PointQuery q;
        std::vector<uint64_t> ids;
        int64_t total;
    };
    using T = model::PointType;
    // The queries are filled in field order: page, page size, member, type, start, end. With five
    // rows and two per page, page 2 skips `may2` and `mayLast`, and page 4 starts at offset 6,
    // past the end. The total ignores paging, so it stays 5 there and also for a page number whose
    // offset would overflow 64 bits.
    const std::vector<Case> cases{
        {"everything", {1, 10, 0, T(""), "", ""}, {may2, mayLast, twin2, twin1, aprilLast}, 5},
        {"one member", {1, 10, a, T(""), "", ""}, {mayLast, twin1, aprilLast}, 3},
        {"one type", {1, 10, 0, T("deduct"), "", ""}, {mayLast, twin2}, 2},
        {"member and type", {1, 10, b, T("manual_add"), "", ""}, {may2}, 1},
        {"one whole day", {1, 10, 0, T(""), "2024-05-01", "2024-05-01"}, {mayLast, twin2, twin1}, 3},
        {"from a day on", {1, 10, 0, T(""), "2024-05-02", ""}, {may2}, 1},
        {"up to a day", {1, 10, 0, T(""), "", "2024-04-30"}, {aprilLast}, 1},
        {"second page", {2, 2, 0, T(""), "", ""}, {twin2, twin1}, 5},
        {"past the end", {4, 2, 0, T(""), "", ""}, {}, 5},
        {"offset too large to compute", {INT64_MAX, 100, 0, T(""), "", ""}, {}, 5},
    };
    for (const auto& c : cases) {
        auto page = repo_->List(c.q);
        ASSERT_TRUE(page) << c.name << ": " << page.error().Text();
        std::vector<uint64_t> ids;
        for (const auto& r : page->Rows) ids.push_back(r.Record.ID);
        EXPECT_EQ(ids, c.ids) << c.name;
        EXPECT_EQ(page->Total, c.total) << c.name;
    }

    // The rows of member `a` come as `mayLast`, `twin1`, `aprilLast`. The first was made by
    // account 1, the second by the deleted clerk.
    auto page = repo_->List({1, 10, a, T(""), "", ""}).value();
    ASSERT_EQ(page.Rows.size(), 3u);
    ASSERT_TRUE(page.Rows[0].Admin);
    EXPECT_EQ(page.Rows[0].Admin->Username, "admin");
    EXPECT_TRUE(page.Rows[0].Admin->Password.empty()) << "the list has no use for password hashes";
    EXPECT_FALSE(page.Rows[1].Admin) << "a deleted account is not loaded";

    // An unpadded date, a day that does not exist and plain text must each fail at either end of
    // the range, rather than being read as an open end.
    for (const char* bad : {"2024-5-1", "2024-02-30", "yesterday"}) {
        EXPECT_FALSE(repo_->List({1, 10, 0, T(""), bad, ""})) << bad;
        EXPECT_FALSE(repo_->List({1, 10, 0, T(""), "", bad})) << bad;
    }
}

TL_INSTANTIATE_FOR_ENGINES(PointRepositoryTest);

}  // namespace
}  // namespace tellam::repository
