/*
 * Drives the timed-service repository against a real database, once for each SQL engine the
 * instantiation at the end supplies. Tests pass explicit moments counted from t0_, then mostly
 * read the rows back through separate testing helpers, so that a write is not judged by the
 * repository's own queries alone. States the repository would not produce itself are written with
 * raw SQL. The changing calls have two kinds of refusal, and the tests keep them apart: a count of
 * 0 means that no service was in a fitting state, while an error means that the whole change was
 * undone.
 */
#include "repository/timed/timed_service_repository.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "base/clock.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "model/timed_billing.h"
#include "platform/sql/errors.h"
#include "repository/timed/timed_service_source.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/timed_rows.h"

namespace tellam::repository {
namespace {

using model::TimedService;
using model::TimePoint;
using namespace std::chrono_literals;

// The repository reads clock_ as it stands at the time of a call, so a test may move the clock
// after SetUp. clock_ is declared before repo_ and is therefore destroyed after it.
class TimedServiceRepositoryTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // The base may leave no database ready; the inserts below need one, so the setup stops
        // here.
        if (!Ready()) return;
        clock_.Set(t0_);
        repo_ = NewTimedServiceRepository(tdb_.db, clock_);
        member_ = testing::InsertMember(*tdb_.db, "13800000001", 0, "张三");
        table_ = testing::InsertTimedTable(*tdb_.db, "1号桌");
    }

    // A service of the member at 3000 fen for the first hour, then 2000 fen
    // an hour in half hours, started at `at`; its id.
    uint64_t Start(TimePoint at, uint64_t tableID = 0, std::string name = "台球", int64_t fee = 3000,
                   int64_t price = 2000) {
        TimedService s;
        s.MemberID = member_;
        s.ServiceName = std::move(name);
        s.InitialMinutes = 60;
        s.InitialFee = fee;
        s.UnitMinutes = 30;
        s.OvertimePrice = price;
        s.TableID = tableID;
        s.AdminID = 1;
        // A gtest ASSERT can only leave a function returning void, so this helper uses EXPECT.
        // After a failed start the test goes on with whatever ID s holds, which is why some
        // callers compare the result with 0.
        auto st = repo_->CreateWithInterval(s, at);
        EXPECT_TRUE(st) << st.error().Text();
        return s.ID;
    }
    TimedService Row(uint64_t id) { return testing::StoredTimedService(*tdb_.db, id); }
    std::vector<model::TimedServiceInterval> Intervals(uint64_t id) {
        return testing::StoredIntervals(*tdb_.db, id);
    }
    // A failed ASSERT in here leaves only this helper: the test is marked as failed, but its body
    // carries on.
    void Exec(std::string_view sql, const platform::sql::Args& args = {}) {
        auto r = tdb_.db->Exec(sql, args);
        ASSERT_TRUE(r) << r.error().Text();
    }
    bool MySQL() const { return tdb_.db->dialect() == platform::sql::Dialect::MySQL; }
    // Lets a test break the one-open-interval rule, as a crash of an older
    // version could have left it.
    void DropOpenIntervalIndex() {
        // MySQL drops an index through its table, while SQLite finds it by name alone and has no
        // such ALTER TABLE clause.
        Exec(MySQL() ? "ALTER TABLE `timed_service_intervals` DROP INDEX `udx_timed_service_open_interval`"
                     : "DROP INDEX `udx_timed_service_open_interval`");
    }

    base::FakeClock clock_;
    std::shared_ptr<TimedServiceRepository> repo_;
    uint64_t member_ = 0, table_ = 0;
    // A fixed day on a whole second keeps the results independent of the day of the run and makes
    // offsets such as 1600ms leave a known fraction.
    const TimePoint t0_ = model::LocalMidnight(2026, 3, 10) + 9h;
};

TEST_P(TimedServiceRepositoryTest, StartOccupiesTheTableUntilTheServiceEndsOrIsVoided) {
    TimedService first;
    first.MemberID = member_;
    first.UnitMinutes = 30;
    first.TableID = table_;
    first.AdminID = 1;
    ASSERT_TRUE(repo_->CreateWithInterval(first, t0_));
    EXPECT_EQ(first.ServiceName, model::TimedServiceName(first.ID)) << "an empty name becomes the default";
    EXPECT_EQ(first.TableName, "1号桌");
    // The default name is derived from the ID, which the caller does not have before the start.
    // The object and the stored row must both end up with it, so both are compared.
    const TimedService stored = Row(first.ID);
    EXPECT_EQ(stored.ServiceName, model::TimedServiceName(first.ID));
    EXPECT_EQ(stored.TableName, "1号桌");
    EXPECT_EQ(stored.Status, "running");
    EXPECT_EQ(stored.SettleStatus, "unsettled");
    EXPECT_EQ(stored.ActiveStartedAt, t0_);
    EXPECT_EQ(stored.BillingVersion, 1);
    auto intervals = Intervals(first.ID);
    ASSERT_EQ(intervals.size(), 1u);
    EXPECT_EQ(intervals[0].StartedAt, t0_);
    EXPECT_FALSE(intervals[0].EndedAt);

    // The copy keeps the member and the occupied table; only the ID is reset, so that it asks for
    // a new row.
    TimedService second = first;
    second.ID = 0;
    second.ServiceName = "第二个";
    auto busy = repo_->CreateWithInterval(second, t0_ + 1s);
    ASSERT_FALSE(busy);
    EXPECT_TRUE(busy.error().SameIdentity(ErrTimedTableBusy)) << busy.error().Text();
    EXPECT_EQ(*model::Count<TimedService>(*tdb_.db), 1) << "nothing of the refused start is kept";

    // The dereferenced result is the number of services changed: 1 for a successful end, which
    // must also free the table for the start a minute later.
    ASSERT_EQ(*repo_->End(first.ID, t0_ + 10min), 1);
    const uint64_t next = Start(t0_ + 11min, table_);
    ASSERT_NE(next, 0u);
    ASSERT_EQ(*repo_->Void(next, "开错了", 1, t0_ + 12min), 1);
    EXPECT_NE(Start(t0_ + 13min, table_), 0u) << "a voided service frees its table";

    // Without a table there is no occupation.
    EXPECT_NE(Start(t0_), 0u);
    EXPECT_NE(Start(t0_), 0u);
}

TEST_P(TimedServiceRepositoryTest, StartRefusesAMissingOrDeletedTable) {
    const uint64_t gone = testing::InsertTimedTable(*tdb_.db, "2号桌");
    // A soft delete leaves the row in place, so a start that only looked for the id would still
    // find this table. The id 999 covers the other case, a row that was never there.
    ASSERT_EQ(*model::SoftDeleteByID<model::TimedServiceTable>(*tdb_.db, gone, t0_), 1);
    for (uint64_t tableID : {gone, uint64_t{999}}) {
        TimedService s;
        s.MemberID = member_;
        s.UnitMinutes = 30;
        s.TableID = tableID;
        auto st = repo_->CreateWithInterval(s, t0_);
        ASSERT_FALSE(st);
        EXPECT_TRUE(st.error().SameIdentity(ErrTimedServiceTableNotFound)) << st.error().Text();
    }
    // The refused starts must leave no service behind, whether the table is checked before or
    // after the insert.
    EXPECT_EQ(*model::Count<TimedService>(*tdb_.db), 0);
}

TEST_P(TimedServiceRepositoryTest, StartsOnOneTableFromTwoHandlesHaveExactlyOneWinner) {
    if (!MySQL()) GTEST_SKIP() << "two programs share a database only on MySQL";
    // A second program on the same database: its own pool, so that only the
    // database decides between the two.
    auto other = platform::sql::DB::OpenMySQL(tdb_.mysql->options());
    ASSERT_TRUE(other) << other.error().Text();
    auto otherRepo = NewTimedServiceRepository(*other, clock_);

    // Each round needs a table of its own, because the winner of a round is never ended and goes
    // on occupying its table.
    for (int round = 0; round < 5; ++round) {
        const uint64_t table = testing::InsertTimedTable(*tdb_.db, "赛桌" + std::to_string(round));
        // Both threads prepare their service first and are then released together, which makes it
        // likely that the two starts overlap. Repeating the race raises the chance further.
        std::barrier go(2);
        // Each thread writes only its own element and the joins come before the reads, so the
        // results need no lock.
        std::vector<Status> results(2);
        auto open = [&](int i, const std::shared_ptr<TimedServiceRepository>& repo) {
            TimedService s;
            s.MemberID = member_;
            s.UnitMinutes = 30;
            s.TableID = table;
            go.arrive_and_wait();
            results[i] = repo->CreateWithInterval(s, t0_);
        };
        std::thread a(open, 0, repo_), b(open, 1, otherRepo);
        a.join();
        b.join();
        const int wins = int(bool(results[0])) + int(bool(results[1]));
        EXPECT_EQ(wins, 1) << "round " << round;
        for (const auto& r : results) {
            // The loser must get the text about the occupied table wherever in the race it lost,
            // and not a bare database error.
            if (!r) { EXPECT_EQ(r.error().Text(), "该桌台已被其他计时服务占用"); }
        }
    }
    (*other)->Close();
}

TEST_P(TimedServiceRepositoryTest, PauseResumeEndCountEachIntervalInWholeSeconds) {
    const uint64_t id = Start(t0_, table_);
    ASSERT_EQ(*repo_->Pause(id, t0_ + 1600ms), 1);
    TimedService paused = Row(id);
    EXPECT_EQ(paused.Status, "paused");
    // ActiveStartedAt is set only while the service runs: pausing clears it, and resuming sets it
    // to the moment of the resume, not to the original start.
    EXPECT_FALSE(paused.ActiveStartedAt);
    EXPECT_EQ(paused.AccumulatedSeconds, 1);

    ASSERT_EQ(*repo_->Resume(id, t0_ + 10s), 1);
    TimedService resumed = Row(id);
    EXPECT_EQ(resumed.Status, "running");
    EXPECT_EQ(resumed.ActiveStartedAt, t0_ + 10s);

    // The second interval runs from 10 s to 11.6 s. Adding the fractions first would give 3.2 s
    // and so 3; the expected 2 shows that each interval is rounded down by itself.
    ASSERT_EQ(*repo_->End(id, t0_ + 11600ms), 1);
    TimedService ended = Row(id);
    EXPECT_EQ(ended.Status, "ended");
    EXPECT_EQ(ended.EndedAt, t0_ + 11600ms);
    EXPECT_FALSE(ended.ActiveStartedAt);
    // Two intervals of 1.6 s: each counts 1 s, and the paused gap nothing.
    EXPECT_EQ(ended.AccumulatedSeconds, 2);
    EXPECT_EQ(ended.FinalSeconds, 2);
    // Two seconds lie within the first hour, so the amount is the initial fee of 3000 with no
    // overtime.
    EXPECT_EQ(ended.FinalAmount, 3000);
    EXPECT_EQ(ended.SettleStatus, "unsettled");
    auto intervals = Intervals(id);
    ASSERT_EQ(intervals.size(), 2u);
    EXPECT_EQ(intervals[0].EndedAt, t0_ + 1600ms);
    EXPECT_EQ(intervals[1].StartedAt, t0_ + 10s);
    EXPECT_EQ(intervals[1].EndedAt, t0_ + 11600ms);
}

// Each change depends on the state it finds. Meeting the wrong one is an ordinary answer of 0 and
// not an error, so callers must look at the count and not just at success.
TEST_P(TimedServiceRepositoryTest, AChangeFromTheWrongStateWritesNothing) {
    const uint64_t paused = Start(t0_);
    ASSERT_EQ(*repo_->Pause(paused, t0_ + 1min), 1);
    const uint64_t running = Start(t0_);
    const uint64_t ended = Start(t0_);
    ASSERT_EQ(*repo_->End(ended, t0_ + 1min), 1);

    struct Case {
        const char* name;
        uint64_t id;
        // A pointer to a const member function lets one loop run Pause, Resume and End, which
        // share this signature.
        Result<int64_t> (TimedServiceRepository::*change)(uint64_t, TimePoint) const;
    };
    const std::vector<Case> cases = {
        {"pause a paused service", paused, &TimedServiceRepository::Pause},
        {"resume a running service", running, &TimedServiceRepository::Resume},
        {"end an ended service", ended, &TimedServiceRepository::End},
        {"pause an ended service", ended, &TimedServiceRepository::Pause},
        {"resume a missing service", 999, &TimedServiceRepository::Resume},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One case uses an id without a row; the comparison then shows that the call did not
        // create one with other values.
        const TimedService before = Row(c.id);
        const auto intervalsBefore = Intervals(c.id).size();
        // The outer parentheses are needed because a call binds tighter than .*, and the shared
        // pointer is dereferenced first because it offers no ->* operator.
        auto changed = ((*repo_).*c.change)(c.id, t0_ + 1h);
        ASSERT_TRUE(changed) << changed.error().Text();
        EXPECT_EQ(*changed, 0);
        const TimedService after = Row(c.id);
        EXPECT_EQ(after.Status, before.Status);
        EXPECT_EQ(after.UpdatedAt, before.UpdatedAt);
        EXPECT_EQ(after.AccumulatedSeconds, before.AccumulatedSeconds);
        EXPECT_EQ(Intervals(c.id).size(), intervalsBefore);
    }
}

TEST_P(TimedServiceRepositoryTest, EndPricesInsideTheChange) {
    // Nothing to pay: settled with bill 0 in the same change.
    const uint64_t free = Start(t0_, 0, "免费", 0, 2000);
    // Thirty minutes lie within the first 60, so only the initial fee counts, here 0; the overtime
    // price of 2000 plays no part.
    ASSERT_EQ(*repo_->End(free, t0_ + 30min), 1);
    TimedService settled = Row(free);
    EXPECT_EQ(settled.FinalAmount, 0);
    EXPECT_EQ(settled.SettleStatus, "settled");
    EXPECT_EQ(settled.BillID, 0u);

    // A price beyond the cap: the end is undone and the service runs on.
    TimedService dear;
    dear.MemberID = member_;
    dear.InitialFee = 10'000'000;
    dear.UnitMinutes = 1;
    dear.OvertimePrice = 10'000'000;
    dear.TableID = table_;
    ASSERT_TRUE(repo_->CreateWithInterval(dear, t0_));
    // A year has 8760 hours; at 10,000,000 fen an hour the overtime alone comes to about
    // 87,600,000,000 fen.
    const TimePoint later = t0_ + 24h * 365;
    auto refused = repo_->End(dear.ID, later);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().SameIdentity(model::ErrTimedAmountOutOfRange)) << refused.error().Text();
    // An end touches the service and its open interval. Both are read back, since undoing only one
    // of them would leave a running service without an open interval.
    TimedService still = Row(dear.ID);
    EXPECT_EQ(still.Status, "running");
    EXPECT_EQ(still.ActiveStartedAt, t0_);
    EXPECT_FALSE(still.EndedAt);
    auto intervals = Intervals(dear.ID);
    ASSERT_EQ(intervals.size(), 1u);
    EXPECT_FALSE(intervals[0].EndedAt);
    // Voiding remains the way out.
    EXPECT_EQ(*repo_->Void(dear.ID, "超出上限", 1, later), 1);
}

TEST_P(TimedServiceRepositoryTest, VoidEndsAnActiveServiceOrVoidsAnEndedUnsettledOne) {
    clock_.Set(t0_ + 2h);  // the void mark follows the clock, not the caller's moment
    const uint64_t running = Start(t0_, table_);
    // Voiding a running service also ends it. The interval closes at the given moment and its 90 s
    // are counted, but the final seconds and amount stay 0, so nothing is charged.
    ASSERT_EQ(*repo_->Void(running, "顾客离开", 7, t0_ + 90s), 1);
    TimedService voided = Row(running);
    EXPECT_EQ(voided.Status, "ended");
    EXPECT_EQ(voided.EndedAt, t0_ + 90s);
    EXPECT_FALSE(voided.ActiveStartedAt);
    EXPECT_EQ(voided.VoidRemark, "顾客离开");
    EXPECT_EQ(voided.VoidAdminID, 7u);
    // DeletedAt holds whole seconds since the epoch, with 0 meaning live. It comes from the clock
    // at t0_ + 2h, while EndedAt above keeps the caller's t0_ + 90s.
    EXPECT_EQ(voided.DeletedAt, uint64_t(std::chrono::floor<std::chrono::seconds>(t0_ + 2h).time_since_epoch().count()));
    EXPECT_EQ(voided.AccumulatedSeconds, 90);
    EXPECT_EQ(voided.FinalSeconds, 0);
    EXPECT_EQ(voided.FinalAmount, 0);
    EXPECT_TRUE(Intervals(running)[0].EndedAt);
    // The first dereference opens the result and the negation tests the optional inside: the
    // lookup succeeds and finds nothing, although Row can still read the voided row.
    EXPECT_FALSE(*repo_->FindByID(running));
    EXPECT_EQ(repo_->List({})->Total, 0);

    const uint64_t ended = Start(t0_);
    ASSERT_EQ(*repo_->End(ended, t0_ + 1min), 1);
    ASSERT_EQ(*repo_->Void(ended, "录错", 7, t0_ + 2min), 1);
    EXPECT_NE(Row(ended).DeletedAt, 0u);
    EXPECT_EQ(Row(ended).FinalAmount, 3000) << "an ended service keeps its frozen figures";

    const uint64_t settled = Start(t0_);
    ASSERT_EQ(*repo_->End(settled, t0_ + 1min), 1);
    // Puts the service in the settled state directly, without a checkout. A bill now rests on it,
    // so voiding must change nothing and answer 0.
    Exec("UPDATE `timed_services` SET `settle_status` = 'settled', `bill_id` = 5 WHERE `id` = ?", {settled});
    EXPECT_EQ(*repo_->Void(settled, "x", 7, t0_ + 2min), 0);
    EXPECT_EQ(Row(settled).DeletedAt, 0u);
    EXPECT_EQ(*repo_->Void(running, "again", 7, t0_ + 3min), 0) << "a voided service is never changed again";
    EXPECT_EQ(*repo_->Void(999, "x", 7, t0_), 0);
}

TEST_P(TimedServiceRepositoryTest, ResumeMeetingAnOpenIntervalIsAChangedState) {
    const uint64_t id = Start(t0_);
    ASSERT_EQ(*repo_->Pause(id, t0_ + 1min), 1);
    // Reopens the only interval while the service stays paused. Its status still allows a resume,
    // but the interval the resume would add meets the rule of one open interval per service.
    Exec("UPDATE `timed_service_intervals` SET `ended_at` = NULL WHERE `timed_service_id` = ?", {id});
    auto resumed = repo_->Resume(id, t0_ + 2min);
    // Here the refusal is an error and not a count of 0: the status had fitted, and the conflict
    // appeared only with the interval, so the change already begun had to be rolled back.
    ASSERT_FALSE(resumed);
    EXPECT_TRUE(resumed.error().SameIdentity(ErrTimedServiceStateChanged)) << resumed.error().Text();
    EXPECT_EQ(Row(id).Status, "paused") << "the resume was undone";
    EXPECT_EQ(Intervals(id).size(), 1u);
}

TEST_P(TimedServiceRepositoryTest, ListFiltersPagesNewestFirstAndLoadsLiveMembers) {
    const uint64_t other = testing::InsertMember(*tdb_.db, "13900001234", 0, "李四");
    // The starts are an hour apart, a at t0_, b at t0_ + 1h and c at t0_ + 2h, which fixes the
    // newest-first order as c, b, a.
    const uint64_t a = Start(t0_, table_, "台球");
    const uint64_t b = Start(t0_ + 1h, 0, "棋牌");
    ASSERT_EQ(*repo_->End(b, t0_ + 2h), 1);
    TimedService theirs;
    theirs.MemberID = other;
    theirs.ServiceName = "K歌";
    theirs.UnitMinutes = 30;
    ASSERT_TRUE(repo_->CreateWithInterval(theirs, t0_ + 2h));
    const uint64_t c = theirs.ID;

    auto ids = [&](TimedServiceQuery q) {
        auto page = repo_->List(q);
        // The streamed text is evaluated only when the expectation fails, so error() is not called
        // on a successful page.
        EXPECT_TRUE(page) << page.error().Text();
        std::vector<uint64_t> out;
        if (page) {
            for (const auto& s : page->Rows) out.push_back(s.ID);
        }
        return out;
    };
    using V = std::vector<uint64_t>;
    struct Case {
        const char* name;
        TimedServiceQuery q;
        V want;
    };
    // Starts from a default query and changes only what a case is about, so each case tests its
    // filter alone.
    auto q = [](auto edit) {
        TimedServiceQuery out;
        edit(out);
        return out;
    };
    // The keyword 3800 occurs in 13800000001 but not in 13900001234, so it finds the services of
    // member_ only. In K_ the underscore matches any one character and so finds K歌; taken
    // literally it would find nothing.
    const std::vector<Case> cases = {
        {"all, newest first", {}, V{c, b, a}},
        {"member", q([&](auto& x) { x.MemberID = member_; }), V{b, a}},
        {"table", q([&](auto& x) { x.TableID = table_; }), V{a}},
        {"status", q([](auto& x) { x.Status = model::TimedServiceStatus("ended"); }), V{b}},
        {"settlement", q([](auto& x) { x.SettleStatus = model::TimedSettleStatus("unsettled"); }), V{c, b, a}},
        {"keyword in the name", q([](auto& x) { x.Keyword = "棋"; }), V{b}},
        {"keyword in the nickname", q([](auto& x) { x.Keyword = "李"; }), V{c}},
        {"keyword in the phone", q([](auto& x) { x.Keyword = "3800"; }), V{b, a}},
        {"the keyword's wildcards act as such", q([](auto& x) { x.Keyword = "K_"; }), V{c}},
        {"from a moment on", q([&](auto& x) { x.StartAt = t0_ + 1h; }), V{c, b}},
        {"before a moment", q([&](auto& x) { x.EndAt = t0_ + 2h; }), V{b, a}},
        {"within a window", q([&](auto& x) {
             // The lower bound is inclusive and the upper one exclusive: in the two cases above, b
             // is found from its own start on, and c is left out when the bound equals its start.
             // This window holds b alone, at 60 minutes.
             x.StartAt = t0_ + 30min;
             x.EndAt = t0_ + 90min;
         }),
         V{b}},
        {"second page of two", q([](auto& x) {
             // Three services in pages of two: the second page skips c and b and holds only a.
             x.Page = 2;
             x.PageSize = 2;
         }),
         V{a}},
        {"a page too far out to count its offset", q([](auto& x) {
             // Skipping (INT64_MAX / 2 - 1) * 100 rows does not fit in 64 bits. The answer must be
             // an empty page, not an error or the rows of a wrapped offset.
             x.Page = INT64_MAX / 2;
             x.PageSize = 100;
         }),
         V{}},
    };
    for (const auto& k : cases) EXPECT_EQ(ids(k.q), k.want) << k.name;

    auto paged = repo_->List(q([](auto& x) {
        x.Page = 1;
        x.PageSize = 1;
    }));
    ASSERT_TRUE(paged);
    // Total counts the matches of the whole query, here 3, although the page holds a single row.
    EXPECT_EQ(paged->Total, 3);
    ASSERT_EQ(paged->Rows.size(), 1u);
    EXPECT_EQ(paged->Rows[0].Member.Nickname, "李四");

    testing::DeleteMember(*tdb_.db, other);
    auto orphan = repo_->FindByID(c);
    // Two levels are checked: that the query succeeded, and that it found a service. The service
    // outlives its member.
    ASSERT_TRUE(orphan && *orphan);
    EXPECT_EQ((*orphan)->Member.ID, 0u) << "a deleted member is not loaded";
    auto found = repo_->FindByID(a);
    ASSERT_TRUE(found && *found);
    EXPECT_EQ((*found)->Member.Nickname, "张三");
    EXPECT_EQ((*found)->Intervals.size(), 1u);
}

TEST_P(TimedServiceRepositoryTest, SettlementAndTableQueries) {
    // The first three share a start, so that the order below shows how ties are broken, and they
    // end in the opposite order to their creation.
    const uint64_t endedLate = Start(t0_);
    const uint64_t endedEarly = Start(t0_);
    const uint64_t paused = Start(t0_, table_);
    const uint64_t running = Start(t0_ + 1s);
    ASSERT_EQ(*repo_->End(endedLate, t0_ + 2h), 1);
    ASSERT_EQ(*repo_->End(endedEarly, t0_ + 1h), 1);
    ASSERT_EQ(*repo_->Pause(paused, t0_ + 1min), 1);
    const uint64_t someoneElse = testing::InsertMember(*tdb_.db, "13700000000");

    auto unsettled = repo_->ListUnsettledByMember(member_);
    ASSERT_TRUE(unsettled);
    std::vector<uint64_t> order;
    for (const auto& s : *unsettled) order.push_back(s.ID);
    // The latest start comes first, and equal starts follow in falling id order. The end plays no
    // part: endedLate ended an hour after endedEarly and still comes last.
    EXPECT_EQ(order, (std::vector<uint64_t>{running, paused, endedEarly, endedLate}));

    // A paused, a running and an unknown id are dropped silently, so the caller has to compare
    // what it asked for with what it got.
    auto settleable = repo_->FindSettleableByIDs(member_, {endedLate, paused, running, 999});
    ASSERT_TRUE(settleable);
    ASSERT_EQ(settleable->size(), 1u);
    EXPECT_EQ(settleable->front().ID, endedLate);
    EXPECT_TRUE(repo_->FindSettleableByIDs(someoneElse, {endedLate})->empty());
    EXPECT_TRUE(repo_->FindSettleableByIDs(0, {endedLate})->empty());
    EXPECT_TRUE(repo_->FindSettleableByIDs(member_, {})->empty());

    // A paused service still holds its table and counts as active.
    EXPECT_EQ(*repo_->CountActiveByTable(table_), 1);
    auto active = repo_->FindActiveByTableIDs({table_, 999});
    ASSERT_TRUE(active);
    ASSERT_EQ(active->size(), 1u);
    EXPECT_EQ(active->front().ID, paused);
    EXPECT_TRUE(repo_->FindActiveByTableIDs({})->empty());

    // The checkout's view prices with the same arithmetic.
    auto source = NewTimedServiceSource(repo_);
    EXPECT_EQ(source->FindSettleableByIDs(member_, {endedLate})->size(), 1u);
    // The service ran for two hours: 3000 for the first, then two half hours at 2000 an hour, 5000
    // in all. Computing this again from the stored seconds and parameters must give the frozen
    // amount.
    auto billed = source->ComputeTimedBilling(settleable->front().FinalSeconds, settleable->front().BillingParams());
    ASSERT_TRUE(billed);
    EXPECT_EQ(billed->TotalAmount, settleable->front().FinalAmount);
}

TEST_P(TimedServiceRepositoryTest, RecoverAllRepairsWhatACrashLeft) {
    // Must come before the damage below, since the index would refuse a second open interval for
    // the same service.
    DropOpenIntervalIndex();
    const TimePoint boot = t0_ + 3h;

    // Running, its interval lost.
    const uint64_t lost = Start(t0_);
    Exec("DELETE FROM `timed_service_intervals` WHERE `timed_service_id` = ?", {lost});
    // Running with two open intervals.
    const uint64_t twice = Start(t0_);
    Exec("INSERT INTO `timed_service_intervals` (`created_at`, `timed_service_id`, `started_at`) VALUES (?, ?, ?)",
         {t0_ + 1h, twice, t0_ + 1h});
    // Running, its start apart from its open interval's.
    const uint64_t apart = Start(t0_);
    Exec("UPDATE `timed_services` SET `active_started_at` = ? WHERE `id` = ?", {t0_ + 30min, apart});
    // Running without a start but with its interval.
    const uint64_t unstamped = Start(t0_);
    Exec("UPDATE `timed_services` SET `active_started_at` = NULL WHERE `id` = ?", {unstamped});
    // Paused with an open interval and a start.
    const uint64_t paused = Start(t0_);
    ASSERT_EQ(*repo_->Pause(paused, t0_ + 10min), 1);
    Exec("INSERT INTO `timed_service_intervals` (`created_at`, `timed_service_id`, `started_at`) VALUES (?, ?, ?)",
         {t0_ + 20min, paused, t0_ + 20min});
    Exec("UPDATE `timed_services` SET `active_started_at` = ? WHERE `id` = ?", {t0_ + 20min, paused});
    // Ended with an open interval.
    const uint64_t ended = Start(t0_);
    ASSERT_EQ(*repo_->End(ended, t0_ + 1h), 1);
    Exec("UPDATE `timed_service_intervals` SET `ended_at` = NULL WHERE `timed_service_id` = ?", {ended});
    // Clears the sum as well, so that the check below can only pass if the recovery adds up the
    // intervals again.
    Exec("UPDATE `timed_services` SET `accumulated_seconds` = 0 WHERE `id` = ?", {ended});

    ASSERT_TRUE(repo_->RecoverAll(boot));

    auto lostIntervals = Intervals(lost);
    ASSERT_EQ(lostIntervals.size(), 1u);
    // The interval opens at the service's start and not at the recovery, so the three hours before
    // boot are not lost.
    EXPECT_EQ(lostIntervals[0].StartedAt, t0_) << "opened again at ActiveStartedAt";
    EXPECT_FALSE(lostIntervals[0].EndedAt);
    EXPECT_EQ(Row(lost).ActiveStartedAt, t0_);

    auto twiceIntervals = Intervals(twice);
    ASSERT_EQ(twiceIntervals.size(), 2u);
    EXPECT_FALSE(twiceIntervals[0].EndedAt) << "the earlier stays open";
    EXPECT_EQ(twiceIntervals[1].EndedAt, boot);
    // Only closed intervals are in the sum: the later one ran from t0_ + 1h to boot at t0_ + 3h,
    // which is 7200 s. The one from t0_ is still open and adds nothing yet.
    EXPECT_EQ(Row(twice).AccumulatedSeconds, 7200);

    EXPECT_EQ(Row(apart).ActiveStartedAt, t0_) << "the start follows the open interval";
    EXPECT_EQ(Row(unstamped).ActiveStartedAt, t0_);

    TimedService p = Row(paused);
    EXPECT_FALSE(p.ActiveStartedAt);
    auto pausedIntervals = Intervals(paused);
    ASSERT_EQ(pausedIntervals.size(), 2u);
    EXPECT_EQ(pausedIntervals[1].EndedAt, boot);
    // The first interval lasted 10 minutes, 600 s; the stray one ran from minute 20 to boot at
    // minute 180, which is 160 minutes or 9600 s.
    EXPECT_EQ(p.AccumulatedSeconds, 600 + 9600);

    TimedService e = Row(ended);
    // Closing at boot instead would count 10800 s, three times the hour that was billed.
    EXPECT_EQ(Intervals(ended)[0].EndedAt, t0_ + 1h) << "closed at the service's end";
    EXPECT_EQ(e.AccumulatedSeconds, 3600);
    EXPECT_EQ(e.FinalSeconds, 3600) << "the frozen figures stay";

    // A second run finds nothing left to repair.
    ASSERT_TRUE(repo_->RecoverAll(boot + 1h));
    // The later moment makes a repeated repair visible: closing the second interval again would
    // move its end to boot + 1h.
    EXPECT_EQ(Intervals(lost).size(), 1u);
    EXPECT_EQ(Intervals(twice)[1].EndedAt, boot);
}

TEST_P(TimedServiceRepositoryTest, RecoverAllNamesTheServicesItCouldNotRepairAndRepairsTheRest) {
    if (MySQL()) GTEST_SKIP() << "the failure is made with an SQLite trigger";
    const uint64_t broken = Start(t0_);
    const uint64_t fine = Start(t0_);
    // Removes the intervals of both services, so that each needs an insert to be repaired.
    Exec("DELETE FROM `timed_service_intervals`");
    // The trigger aborts the insert for one service id only. The other repair must survive this
    // failure, so the services cannot share one transaction that is undone as a whole.
    Exec("CREATE TRIGGER refuse_one BEFORE INSERT ON timed_service_intervals WHEN NEW.timed_service_id = " +
         std::to_string(broken) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto st = repo_->RecoverAll(t0_ + 1h);
    ASSERT_FALSE(st);
    // Searching backwards from position 0 can match only at the very beginning, so this tests that
    // the text starts with the service's number.
    EXPECT_EQ(st.error().Text().rfind("计时服务 #" + std::to_string(broken) + ": ", 0), 0u) << st.error().Text();
    EXPECT_EQ(Intervals(broken).size(), 0u);
    EXPECT_EQ(Intervals(fine).size(), 1u);
}

TEST_P(TimedServiceRepositoryTest, UniqueViolationsAreToldByTheirTypedCause) {
    // SetUp has already stored a table of this name, so the insert meets the unique rule of the
    // database and returns a genuine driver error.
    model::TimedServiceTable sameName;
    sameName.Name = "1号桌";
    auto dup = model::Insert(*tdb_.db, sameName, base::SystemClock().Now());
    ASSERT_FALSE(dup);
    EXPECT_TRUE(isUniqueViolation(dup));
    // Errors made from text alone are recognised too, by the wording of SQLite here and of MySQL
    // in the next line.
    EXPECT_TRUE(isUniqueViolation(Error::New("UNIQUE constraint failed: t.c")));
    EXPECT_TRUE(isUniqueViolation(Error::New("Error 1062: Duplicate entry")));
    EXPECT_FALSE(isUniqueViolation(Error::New("数据库操作失败")));
    EXPECT_FALSE(isUniqueViolation(Status()));
}

// A TEST_P body runs only for the parameters an instantiation supplies; without this line none of
// the tests above would run.
TL_INSTANTIATE_FOR_ENGINES(TimedServiceRepositoryTest);

}  // namespace
}  // namespace tellam::repository
