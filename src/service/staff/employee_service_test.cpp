/*
 * Runs the employee service over real repositories on a migrated database and checks what ends up
 * stored. The fixture provides two levels, the default one and a second, so a test can tell a
 * level that was chosen from one that was filled in. Results are mostly read back from the
 * repository, deleted rows included, rather than taken from the service's answer. One last test
 * covers the response conversion alone and needs no database.
 */
#include "service/staff/employee_service.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include "service/staff/employee_level_service.h"
#include "testing/migrated_database.h"

namespace tellam::service {
namespace {

using model::EmployeeStatus;

class EmployeeServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // The repositories and the service remain null after this return.
        if (!Ready()) return;
        levelRepo_ = repository::NewEmployeeLevelRepository(tdb_.db, base::SystemClock());
        repo_ = repository::NewEmployeeRepository(tdb_.db, base::SystemClock());
        employees_ = NewEmployeeService(repo_, levelRepo_);
        // Takes the first listed level, the same choice ResolveLevel makes for 0. The level added
        // next must therefore sort behind it.
        default_ = levelRepo_->List()->front().ID;
        model::EmployeeLevel senior;
        senior.Name = "高级";
        ASSERT_TRUE(levelRepo_->Create(senior));
        senior_ = senior.ID;
    }

    // The first star opens the Result and the second the record inside it, so the id must belong
    // to a row that exists, deleted or not.
    model::Employee Stored(uint64_t id) { return **repo_->FindByIDIncludingDeleted(id); }

    std::shared_ptr<repository::EmployeeLevelRepository> levelRepo_;
    std::shared_ptr<repository::EmployeeRepository> repo_;
    std::shared_ptr<EmployeeService> employees_;
    uint64_t default_ = 0;
    uint64_t senior_ = 0;
};

TEST_P(EmployeeServiceTest, CreateTrimsIndexesAndFillsTheDefaults) {
    // Level 0 and the empty status ask for the defaults, and the padded texts show the trimming.
    auto made = employees_->Create({" 张三 ", 0, " 13800000000 ", EmployeeStatus(""), " 早班 "});
    ASSERT_TRUE(made) << made.error().Text();
    auto e = Stored(made->ID);
    EXPECT_EQ(e.Name, "张三");
    EXPECT_EQ(e.NamePinyin, "zhangsan");
    EXPECT_EQ(e.NameInitial, "zs");
    EXPECT_EQ(e.LevelID, default_);
    EXPECT_EQ(e.Status, EmployeeStatus::kActive);
    EXPECT_EQ(e.Phone, "13800000000");
    EXPECT_EQ(e.Remark, "早班");
}

TEST_P(EmployeeServiceTest, RefusalsOfCreateAndUpdate) {
    const uint64_t id = employees_->Create({"李四", senior_, "", EmployeeStatus("inactive"), ""})->ID;
    struct Case {
        const char* name;
        EmployeeCreateRequest in;
        // A reference is enough because the errors are namespace constants that outlive the table.
        const Error& want;
    };
    // Each row has one fault and is otherwise acceptable, so the error names the check that fired.
    // The same rows go through Create and Update, which must refuse alike.
    const Case cases[] = {
        {"blank name", {"  ", 0, "", EmployeeStatus(""), ""}, ErrEmployeeNameRequired},
        {"unknown level", {"王五", 424242, "", EmployeeStatus(""), ""}, ErrEmployeeLevelNotFound},
        {"unknown status", {"王五", 0, "", EmployeeStatus("on"), ""}, ErrEmployeeStatusInvalid},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(employees_->Create(c.in).error().Is(c.want)) << "create: " << c.name;
        EXPECT_TRUE(employees_->Update(id, c.in).error().Is(c.want)) << "update: " << c.name;
    }
    EXPECT_TRUE(employees_->Update(424242, {"王五", 0, "", EmployeeStatus(""), ""}).error().Is(ErrEmployeeNotFound));
    EXPECT_TRUE(employees_->UpdateStatus(id, EmployeeStatus("gone")).error().Is(ErrEmployeeStatusInvalid));

    // Has to come last: level 0 resolves against this table before the status is checked, so with
    // it emptied the "unknown status" row would end in ErrNoEmployeeLevel instead.
    ASSERT_TRUE(tdb_.db->Exec("DELETE FROM `employee_levels`"));
    EXPECT_TRUE(employees_->Create({"王五", 0, "", EmployeeStatus(""), ""}).error().Is(ErrNoEmployeeLevel));
}

TEST_P(EmployeeServiceTest, UpdateWithLevelZeroTakesTheDefaultAndAnEmptyStatusKeepsTheStoredOne) {
    // Starts away from both defaults: a status reset to "active" or a level left at the senior one
    // would show after the update.
    const uint64_t id = employees_->Create({"李四", senior_, "", EmployeeStatus("inactive"), ""})->ID;
    ASSERT_TRUE(employees_->Update(id, {"李小四", 0, "", EmployeeStatus(""), ""}));
    auto e = Stored(id);
    EXPECT_EQ(e.LevelID, default_);
    EXPECT_EQ(e.Status, EmployeeStatus::kInactive);
    // The stored initials were those of 李四; "lxs" shows that the update derived them again from
    // 李小四.
    EXPECT_EQ(e.NameInitial, "lxs");
    ASSERT_TRUE(employees_->UpdateStatus(id, EmployeeStatus("active")));
    EXPECT_EQ(Stored(id).Status, EmployeeStatus::kActive);
}

TEST_P(EmployeeServiceTest, ADeletedEmployeeIsGoneForEveryWriteButStaysStored) {
    const uint64_t id = employees_->Create({"赵六", 0, "", EmployeeStatus(""), ""})->ID;
    ASSERT_TRUE(employees_->Delete(id));
    // The second delete stops in Live, as do the two writes after it.
    EXPECT_TRUE(employees_->Delete(id).error().Is(ErrEmployeeNotFound));
    EXPECT_TRUE(employees_->UpdateStatus(id, EmployeeStatus("inactive")).error().Is(ErrEmployeeNotFound));
    EXPECT_TRUE(employees_->Update(id, {"赵六", 0, "", EmployeeStatus(""), ""}).error().Is(ErrEmployeeNotFound));
    EXPECT_EQ(Stored(id).Name, "赵六");
    // The name contains this keyword, so a Total of 0 comes from the deletion and not from the
    // filter.
    EXPECT_EQ(employees_->List({.Keyword = " 赵 "})->Total, 0);
}

TEST(EmployeeResponseOf, NamesAMissingLevelByItsID) {
    model::Employee orphan;
    // The employee's ID differs from its LevelID, so a label built from the wrong one would read 7
    // instead of 99.
    orphan.ID = 7;
    orphan.LevelID = 99;
    EXPECT_EQ(EmployeeResponseOf(orphan).LevelName, "职级#99");
    orphan.LevelID = 0;
    EXPECT_EQ(EmployeeResponseOf(orphan).LevelName, "");
}

// TEST_P bodies run only when instantiated; the plain TEST above does not depend on this line.
TL_INSTANTIATE_FOR_ENGINES(EmployeeServiceTest);

}  // namespace
}  // namespace tellam::service
