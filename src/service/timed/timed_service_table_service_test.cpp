/*
 * Checks naming, ordering, occupancy and deletion of tables through the table service on a real,
 * migrated database. Tables go through the real repository, while the lookup of active services is
 * a function in the fixture that filters a list in memory and records the ids it was asked for.
 * Occupy() feeds that list, so it affects List and GetByID but not Delete, which relies on the
 * rows in the database. A test of deletion must insert a service row instead.
 */
#include "service/timed/timed_service_table_service.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "model/record_store.h"
#include "testing/migrated_database.h"
#include "testing/name_race.h"

namespace tellam::service {
namespace {

using model::TimedServiceTable;

class TimedServiceTableServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        repo_ = repository::NewTimedServiceTableRepository(tdb_.db, clock_);
        // Filters by the ids it is given, as the store would, so a service on a table outside the
        // page is not returned. The recorded calls let a test count lookups and see their ids.
        tables_ = NewTimedServiceTableService(repo_, [this](const std::vector<uint64_t>& ids) {
            asked_.push_back(ids);
            std::vector<model::TimedService> out;
            for (const auto& s : active_)
                if (std::find(ids.begin(), ids.end(), s.TableID) != ids.end()) out.push_back(s);
            return Result<std::vector<model::TimedService>>(out);
        });
    }

    // Answers 0 after recording a failure, since ASSERT cannot be used in a function that returns
    // a value.
    uint64_t Add(const std::string& name, const std::string& remark = "") {
        auto made = tables_->Create(name, remark);
        EXPECT_TRUE(made) << made.error().Text();
        return made ? made->ID : 0;
    }

    // Unwraps both the result and the optional inside it, so it suits live tables only; a deleted
    // or unknown id has no value to unwrap.
    TimedServiceTable Get(uint64_t id) { return repo_->FindByID(id).value().value(); }

    // A running or paused service on the table, as the store would answer it.
    void Occupy(uint64_t tableID, uint64_t serviceID) {
        // Only the two fields that the occupancy lookup reads are set. Nothing is stored in the
        // database.
        model::TimedService s;
        s.ID = serviceID;
        s.TableID = tableID;
        active_.push_back(s);
    }

    base::FakeClock clock_{std::chrono::system_clock::time_point(std::chrono::seconds(1714528800))};
    std::shared_ptr<repository::TimedServiceTableRepository> repo_;
    std::shared_ptr<TimedServiceTableService> tables_;
    std::vector<model::TimedService> active_;
    std::vector<std::vector<uint64_t>> asked_;
};

TEST_P(TimedServiceTableServiceTest, CreateTrimsAndPutsTheNewTableLast) {
    const uint64_t a = Add("  1号桌 ", " 靠窗 ");
    EXPECT_EQ(Get(a).Name, "1号桌");
    EXPECT_EQ(Get(a).Remark, "靠窗");
    EXPECT_EQ(Get(a).Sort, 0) << "the first table";
    const uint64_t b = Add("2号桌");
    EXPECT_EQ(Get(b).Sort, 1);

    // The blanks include the empty string and a tab, so the check has to come after trimming.
    for (const char* blank : {"", "   ", "\t"}) {
        auto refused = tables_->Create(blank, "");
        ASSERT_FALSE(refused) << blank;
        EXPECT_TRUE(refused.error().Is(ErrTimedServiceTableNameRequired));
    }
    // Differs from the first table by a leading space, which trimming removes before names are
    // compared.
    auto twice = tables_->Create(" 1号桌", "");
    ASSERT_FALSE(twice);
    EXPECT_TRUE(twice.error().Is(ErrTimedServiceTableNameTaken));

    // With b deleted the highest live sort is 0, so the new table gets 1 again. The old row stays
    // in the database: counted with deleted ones there are three, namely a, b and the new one.
    ASSERT_TRUE(tables_->Delete(b));
    const uint64_t again = Add("2号桌");
    EXPECT_NE(again, b) << "a deleted table's name is free again";
    EXPECT_EQ(Get(again).Sort, 1) << "deleted tables do not count for the sort";
    EXPECT_EQ(model::Count<TimedServiceTable>(*tdb_.db, {}, {}, model::Scope::WithDeleted).value(), 3);
}

TEST_P(TimedServiceTableServiceTest, UpdateChecksTheNameOnlyWhenItChanged) {
    const uint64_t a = Add("A"), b = Add("B");
    ASSERT_TRUE(tables_->Update(a, " A ", "新备注")) << "its own name needs no check";
    EXPECT_EQ(Get(a).Remark, "新备注");

    struct Case {
        uint64_t id;
        const char* name;
        const Error& want;
    };
    // The name "C" in the last case is free and valid, so the unknown id alone causes that
    // refusal.
    const Case cases[] = {
        {a, "B", ErrTimedServiceTableNameTaken},
        {a, "  ", ErrTimedServiceTableNameRequired},
        {999, "C", ErrTimedServiceTableNotFound},
    };
    for (const auto& c : cases) {
        auto st = tables_->Update(c.id, c.name, "");
        ASSERT_FALSE(st) << c.name;
        EXPECT_TRUE(st.error().Is(c.want)) << c.name << ": " << st.error().Text();
    }
    // The refused rename must leave b as it was, and a can still take a free name afterwards.
    EXPECT_EQ(Get(b).Name, "B");
    ASSERT_TRUE(tables_->Update(a, "C", ""));
    EXPECT_EQ(Get(a).Name, "C");
}

TEST_P(TimedServiceTableServiceTest, ReorderChecksTheWholeListBeforeWriting) {
    // The four tables get the sorts 0, 1, 2 and 3 in the order they are added, which the checks
    // below build on.
    const uint64_t a = Add("A"), b = Add("B"), c = Add("C"), gone = Add("D");
    ASSERT_TRUE(tables_->Delete(gone));
    struct Case {
        std::vector<uint64_t> ids;
        const Error& want;
    };
    // In {a, 0, a} the zero stands before the repeat, so the missing id is reported; in {a, b, a,
    // 0} the repeat comes first. The last two lists are well formed but name a deleted and an
    // unknown table.
    const Case cases[] = {
        {{}, ErrReorderListEmpty},
        {{a, 0, a}, ErrTimedServiceTableIDRequired},  // the first offending id decides
        {{a, b, a, 0}, ErrTimedServiceTableIDRepeated},
        {{c, gone}, ErrTimedServiceTableNotFound},
        {{c, 999}, ErrTimedServiceTableNotFound},
    };
    for (const auto& cs : cases) {
        auto st = tables_->Reorder(cs.ids);
        ASSERT_FALSE(st);
        EXPECT_TRUE(st.error().Is(cs.want)) << st.error().Text();
    }
    // Had {c, gone} been written id by id before the check, c would now have sort 0.
    EXPECT_EQ(Get(c).Sort, 2) << "a refused reorder changes nothing";

    // Positions in the list become the sorts: c gets 0 and a gets 1. Table b is not listed and
    // keeps 1, so it ties with a and follows it by id.
    ASSERT_TRUE(tables_->Reorder({c, a}));
    EXPECT_EQ(Get(c).Sort, 0);
    EXPECT_EQ(Get(a).Sort, 1);
    EXPECT_EQ(Get(b).Sort, 1) << "tables not listed keep their sort";
    auto page = tables_->List({});
    ASSERT_TRUE(page);
    std::vector<uint64_t> order;
    for (const auto& v : page->List) order.push_back(v.ID);
    EXPECT_EQ(order, (std::vector<uint64_t>{c, a, b})) << "equal sorts list by id";
}

TEST_P(TimedServiceTableServiceTest, TheInUseStateCostsOneQueryPerPage) {
    const uint64_t a = Add("A"), b = Add("B");
    Add("C");
    Occupy(b, 42);

    // The first page of two rows out of three tables, without a name filter. It holds a and b, and
    // only b is occupied.
    auto page = tables_->List({1, 2, ""});
    ASSERT_TRUE(page) << page.error().Text();
    EXPECT_EQ(page->Total, 3);
    ASSERT_EQ(page->List.size(), 2u);
    EXPECT_FALSE(page->List[0].InUse);
    EXPECT_EQ(page->List[0].CurrentServiceID, 0u);
    EXPECT_TRUE(page->List[1].InUse);
    EXPECT_EQ(page->List[1].CurrentServiceID, 42u);
    // One call carrying both ids proves that occupancy is not looked up row by row.
    EXPECT_EQ(asked_, (std::vector<std::vector<uint64_t>>{{a, b}}));

    ASSERT_TRUE(tables_->List({0, 0, "无此桌"}));
    EXPECT_EQ(asked_.size(), 1u) << "an empty page asks nothing";

    // Comes after the call count is checked, because reading a single table asks for its occupant
    // too.
    auto one = tables_->GetByID(b);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->CurrentServiceID, 42u);
    EXPECT_TRUE(tables_->GetByID(999).error().Is(ErrTimedServiceTableNotFound));
}

TEST_P(TimedServiceTableServiceTest, DeleteIsRefusedWhileAServiceRunsAndReportsAMissingTable) {
    const uint64_t busy = Add("A");
    // A real row, since Delete does not use the fixture's lookup. It is paused, which shows that a
    // table is held even while no time is running.
    model::TimedService s;
    s.MemberID = 1;
    s.TableID = busy;
    s.UnitMinutes = 15;
    s.Status = model::TimedServiceStatus(model::TimedServiceStatus::kPaused);
    ASSERT_TRUE(model::Insert(*tdb_.db, s, base::SystemClock().Now()));

    auto refused = tables_->Delete(busy);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Is(ErrTimedServiceTableBusy));
    EXPECT_EQ(refused.error().Text(), "桌台仍有进行中的计时服务，不能删除");

    // Only the status changes and the row still names the table, so it is the status that decides
    // whether the table is held.
    ASSERT_TRUE(tdb_.db->Exec("UPDATE `timed_services` SET `status` = 'ended' WHERE `id` = ?", {s.ID}));
    ASSERT_TRUE(tables_->Delete(busy)) << "an ended service no longer holds the table";
    EXPECT_TRUE(tables_->Delete(busy).error().Is(ErrTimedServiceTableNotFound));
}

TEST_P(TimedServiceTableServiceTest, CreatesRacingForOneNameLeaveOneTableAndTheRestRefused) {
    // Six creates compete for one name. Those that pass the name check together are stopped by the
    // unique index, and that refusal must count as taken: 1 made plus 5 taken leaves none with
    // another error.
    const auto race = testing::RaceForOneName(
        6, [&] { return tables_->Create("同名桌", ""); }, ErrTimedServiceTableNameTaken);
    EXPECT_EQ(race.made, 1);
    EXPECT_EQ(race.taken, 5) << "a lost race reads as the name being taken";
}

TL_INSTANTIATE_FOR_ENGINES(TimedServiceTableServiceTest);

}  // namespace
}  // namespace tellam::service
