/*
 * Runs the service-table queries on a migrated database, once for each engine the suite is
 * instantiated with. The fixture builds the repository on a fake clock, so that deletion stamps
 * can be compared exactly. Tables are added and removed through the repository itself, while
 * services, which it only looks at, are inserted straight through the record store.
 */
#include "repository/timed/timed_service_table_repository.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "model/record_store.h"
#include "model/timed_service.h"
#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using model::TimedServiceTable;

class TimedServiceTableRepositoryTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database there is no connection to build on, so `repo_` stays null.
        if (!Ready()) return;
        repo_ = NewTimedServiceTableRepository(tdb_.db, clock_);
    }

    // A non-void helper cannot use ASSERT_, so a failed insert is only recorded here and the id is
    // returned regardless.
    uint64_t Add(std::string name, int64_t sort) {
        TimedServiceTable t;
        t.Name = std::move(name);
        t.Sort = sort;
        EXPECT_TRUE(repo_->Create(t));
        return t.ID;
    }

    // A service on the table in the given state; voided ones carry a deletion stamp.
    void Serve(uint64_t tableID, std::string_view status, bool voided = false) {
        model::TimedService s;
        s.MemberID = 1;
        s.TableID = tableID;
        s.UnitMinutes = 15;
        s.Status = model::TimedServiceStatus(status);
        // A nonzero stamp is what marks a service as voided; its exact time plays no part in the
        // delete check.
        s.DeletedAt = voided ? 1714528800 : 0;
        ASSERT_TRUE(model::Insert(*tdb_.db, s, base::SystemClock().Now()));
    }

    std::vector<std::string> Names(const TimedNamedQuery& q) {
        auto page = repo_->List(q);
        EXPECT_TRUE(page) << page.error().Text();
        std::vector<std::string> out;
        if (page)
            for (const auto& t : page->Rows) out.push_back(t.Name);
        return out;
    }

    base::FakeClock clock_{std::chrono::system_clock::time_point(std::chrono::seconds(1714528800))};
    std::shared_ptr<TimedServiceTableRepository> repo_;
};

TEST_P(TimedServiceTableRepositoryTest, ListsInDisplayOrderWithAnUnescapedKeywordAndPages) {
    // The names hold `_` and `%`, the SQL LIKE wildcards, and the sorts run against the insertion
    // order, so id order alone would fail.
    Add("A_1", 2);
    Add("B%2", 1);
    const uint64_t c = Add("C3", 1);  // equal sorts list by id
    Add("D4", 0);
    ASSERT_EQ(repo_->Delete(c).value(), 1);

    EXPECT_EQ(Names({}), (std::vector<std::string>{"D4", "B%2", "A_1"}));
    // If the keyword were escaped, only "B%2" would match. The two zeros ask for no paging.
    EXPECT_EQ(Names({0, 0, "%"}), (std::vector<std::string>{"D4", "B%2", "A_1"}))
        << "\"%\" matches every table";
    EXPECT_EQ(Names({0, 0, "_1"}), (std::vector<std::string>{"A_1"}));
    EXPECT_EQ(Names({0, 0, "4"}), (std::vector<std::string>{"D4"}));

    // Page 2 of size 2 skips D4 and B%2 and leaves one row, while the total still counts all
    // three.
    auto page = repo_->List({2, 2, ""});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Total, 3) << "deleted tables are not counted";
    ASSERT_EQ(page->Rows.size(), 1u);
    EXPECT_EQ(page->Rows[0].Name, "A_1");
}

TEST_P(TimedServiceTableRepositoryTest, NextSortFollowsTheHighestLiveTable) {
    EXPECT_EQ(repo_->NextSort().value(), 0);
    Add("A", 4);
    const uint64_t top = Add("B", 9);
    EXPECT_EQ(repo_->NextSort().value(), 10);
    ASSERT_EQ(repo_->Delete(top).value(), 1);
    // With the 9 gone the highest live sort is 4, hence 4 + 1 = 5.
    EXPECT_EQ(repo_->NextSort().value(), 5) << "a deleted table does not count";
}

TEST_P(TimedServiceTableRepositoryTest, DeleteIsRefusedOnlyWhileALiveServiceRunsOrPauses) {
    const uint64_t running = Add("running", 0), paused = Add("paused", 0), done = Add("done", 0);
    Serve(running, model::TimedServiceStatus::kRunning);
    Serve(paused, model::TimedServiceStatus::kPaused);
    Serve(done, model::TimedServiceStatus::kEnded);
    // Were the deletion stamp ignored, this paused service would block the delete of `done` below.
    Serve(done, model::TimedServiceStatus::kPaused, true);

    for (uint64_t busy : {running, paused}) {
        auto refused = repo_->Delete(busy);
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.error().Is(ErrTimedServiceTableBusy));
        EXPECT_TRUE(repo_->FindByID(busy).value().has_value()) << "nothing deleted";
    }
    // The start 1714528800 plus 90 seconds gives the stamp 1714528890 expected below.
    clock_.Advance(std::chrono::seconds(90));
    ASSERT_EQ(repo_->Delete(done).value(), 1) << "ended and voided services do not hold the table";
    EXPECT_EQ(repo_->Delete(done).value(), 0);

    // The repository hides deleted rows, so the stamped row is read through the record store with
    // the wider scope.
    auto kept = model::FindByID<TimedServiceTable>(*tdb_.db, done, model::Scope::WithDeleted).value();
    ASSERT_TRUE(kept) << "the row stays, stamped";
    EXPECT_EQ(kept->DeletedAt, 1714528890u);
    EXPECT_FALSE(repo_->FindByName("done").value());
}

TEST_P(TimedServiceTableRepositoryTest, ReorderNumbersTheListedTablesOnly) {
    const uint64_t a = Add("A", 7), b = Add("B", 8), c = Add("C", 9);
    // The position in the list becomes the sort: `c` gets 0 and `a` gets 1, while `b` keeps 8.
    ASSERT_TRUE(repo_->Reorder({c, a}));
    EXPECT_EQ(repo_->FindByID(c).value()->Sort, 0);
    EXPECT_EQ(repo_->FindByID(a).value()->Sort, 1);
    EXPECT_EQ(repo_->FindByID(b).value()->Sort, 8);
    EXPECT_TRUE(repo_->FindByIDs({}).value().empty());
    EXPECT_EQ(repo_->FindByIDs({a, 999, c}).value().size(), 2u);
}

TL_INSTANTIATE_FOR_ENGINES(TimedServiceTableRepositoryTest);

}  // namespace
}  // namespace tellam::repository
