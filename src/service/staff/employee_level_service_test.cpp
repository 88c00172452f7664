/*
 * Exercises the employee level service against a migrated database, going through the service for
 * levels and straight to the repositories for employees and stored rows. Each test starts from the
 * single level the migrations leave, kept as the default one. The tests cover names, the order in
 * which a delete is refused, and six threads creating the same name at once.
 */
#include "service/staff/employee_level_service.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "repository/staff/employee_repository.h"
#include "testing/migrated_database.h"

namespace tellam::service {
namespace {

class EmployeeLevelServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database the pointers stay null, so nothing may be called through them
        // after this return.
        if (!Ready()) return;
        repo_ = repository::NewEmployeeLevelRepository(tdb_.db, base::SystemClock());
        levels_ = NewEmployeeLevelService(repo_);
        employees_ = repository::NewEmployeeRepository(tdb_.db, base::SystemClock());
        auto list = levels_->List();
        // The tests build on exactly one level being present: the first delete test needs the
        // default to be the sole level too.
        ASSERT_TRUE(list && list->size() == 1);
        default_ = list->front().ID;
    }

    // A failed create is recorded without stopping the test, and the caller then gets 0 as the id.
    uint64_t AddLevel(std::string name) {
        auto l = levels_->Create({std::move(name), ""});
        EXPECT_TRUE(l) << l.error().Text();
        return l ? l->ID : 0;
    }

    // Writes through the repository, so the employee service's level check is not involved. Create
    // fills in the ID of the record passed to it.
    uint64_t AddEmployee(uint64_t level) {
        model::Employee e;
        e.Name = "员工";
        e.LevelID = level;
        EXPECT_TRUE(employees_->Create(e));
        return e.ID;
    }

    std::shared_ptr<repository::EmployeeLevelRepository> repo_;
    std::shared_ptr<EmployeeLevelService> levels_;
    std::shared_ptr<repository::EmployeeRepository> employees_;
    uint64_t default_ = 0;
};

TEST_P(EmployeeLevelServiceTest, NamesAreTrimmedAndUniqueAndTheDefaultKeepsItsPlace) {
    auto made = levels_->Create({"  店长  ", " 管门店 "});
    ASSERT_TRUE(made) << made.error().Text();
    EXPECT_EQ(made->Name, "店长");
    // Read back from the repository to show that the trimmed text was stored, not merely returned.
    EXPECT_EQ((*repo_->FindByID(made->ID))->Desc, "管门店");
    EXPECT_TRUE(levels_->Create({"店长", ""}).error().Is(ErrEmployeeLevelNameTaken));
    EXPECT_TRUE(levels_->Create({" \t ", ""}).error().Is(ErrEmployeeLevelNameRequired));

    EXPECT_TRUE(levels_->Update(made->ID, {"店长", "新说明"})) << "its own name is no clash";
    // The default level holds this name until it is renamed below, so this check has to come
    // first.
    EXPECT_TRUE(levels_->Update(made->ID, {"普通员工", ""}).error().Is(ErrEmployeeLevelNameTaken));
    EXPECT_TRUE(levels_->Update(424242, {"随便", ""}).error().Is(ErrEmployeeLevelNotFound));

    ASSERT_TRUE(levels_->Update(default_, {"学徒", ""}));
    auto list = *levels_->List();
    EXPECT_EQ(list.front().ID, default_);
    EXPECT_EQ(list.front().Name, "学徒");
}

TEST_P(EmployeeLevelServiceTest, DeleteRefusesInThePartsOrder) {
    EXPECT_TRUE(levels_->Delete(424242).error().Is(ErrEmployeeLevelNotFound));
    EXPECT_TRUE(levels_->Delete(default_).error().Is(ErrDefaultEmployeeLevel))
        << "the only level is refused as the default one";

    const uint64_t used = AddLevel("技师");
    uint64_t ids[3];
    // Three employees on the level give the count of 3 that the refusal text must show.
    for (auto& id : ids) id = AddEmployee(used);
    auto refused = levels_->Delete(used);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Is(ErrEmployeeLevelHasEmployees));
    EXPECT_EQ(refused.error().Text(), "该职级下还有员工，请先调整其职级（3 名）");

    for (auto id : ids) ASSERT_TRUE(employees_->Delete(id));
    ASSERT_TRUE(levels_->Delete(used)) << "deleted employees do not hold their level";
    EXPECT_TRUE(levels_->Delete(used).error().Is(ErrEmployeeLevelNotFound));
}

TEST_P(EmployeeLevelServiceTest, CreatesRacingForOneNameLeaveOneLevelAndTheRestRefused) {
    constexpr int kRacers = 6;
    // The threads share these counters, hence atomics. With six racers the expected split is 1
    // made, 5 taken and 0 other.
    std::atomic<int> made{0}, taken{0}, other{0};
    std::vector<std::thread> racers;
    for (int i = 0; i < kRacers; ++i) {
        racers.emplace_back([&] {
            auto r = levels_->Create({"同名职级", ""});
            if (r) {
                ++made;
            } else if (r.error().SameIdentity(ErrEmployeeLevelNameTaken)) {
                ++taken;
            } else {
                ++other;
                ADD_FAILURE() << r.error().LogText();
            }
        });
    }
    // The racers capture locals by reference, so they must finish before the counters are read and
    // go out of scope.
    for (auto& t : racers) t.join();
    EXPECT_EQ(made.load(), 1);
    EXPECT_EQ(taken.load(), kRacers - 1) << "a lost race reads as the name being taken";
    EXPECT_EQ(other.load(), 0);
}

TL_INSTANTIATE_FOR_ENGINES(EmployeeLevelServiceTest);

}  // namespace
}  // namespace tellam::service
