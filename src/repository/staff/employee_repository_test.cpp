/*
 * Runs the employee and level repositories against a migrated database, once for each engine
 * instantiated at the end. The fixture prepares two levels, the seeded one and a senior one, and
 * its helpers add employees and list names. The tests cover keyword search, filters with paging,
 * deleted employees, and writes and counts that must see live rows only. Lists are compared in
 * order of id, which here is the order of insertion.
 */
#include "repository/staff/employee_repository.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "infra/searchkeys/pinyin.h"
#include "model/record_store.h"
#include "repository/staff/employee_level_repository.h"
#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using model::Employee;
using model::EmployeeStatus;

class EmployeeRepositoryTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database there is no handle to build the repositories on.
        if (!Ready()) return;
        repo_ = NewEmployeeRepository(tdb_.db, clock_);
        levels_ = NewEmployeeLevelRepository(tdb_.db, clock_);
        auto seeded = levels_->List();
        // The tests rely on the migrations leaving exactly one level, which serves as the base
        // level.
        ASSERT_TRUE(seeded && seeded->size() == 1);
        base_ = seeded->front().ID;
        model::EmployeeLevel senior;
        senior.Name = "高级技师";
        ASSERT_TRUE(levels_->Create(senior));
        // Create fills in the new id on the object passed to it, so it can be read back here.
        senior_ = senior.ID;
    }

    uint64_t Add(std::string name, uint64_t level, std::string_view status = EmployeeStatus::kActive) {
        Employee e;
        e.Name = std::move(name);
        // Create does not derive the search keys, so they are computed here; without them the
        // pinyin cases would find nobody.
        auto keys = infra::searchkeys::Index(e.Name);
        e.NamePinyin = keys.full;
        e.NameInitial = keys.initials;
        e.LevelID = level;
        e.Status = EmployeeStatus(status);
        EXPECT_TRUE(repo_->Create(e));
        return e.ID;
    }

    // The defaults set no filter and no page limit, so a test names only what it is about.
    static EmployeeQuery Query(std::string keyword, uint64_t level = 0, std::string_view status = "", int64_t page = 0,
                               int64_t size = 0) {
        EmployeeQuery q;
        q.Keyword = std::move(keyword);
        q.LevelID = level;
        q.Status = EmployeeStatus(status);
        q.Page = page;
        q.PageSize = size;
        return q;
    }

    std::vector<std::string> Names(EmployeeQuery q) {
        auto page = repo_->List(q);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(page) << page.error().Text();
        std::vector<std::string> out;
        if (page)
            for (const auto& e : page->Rows) out.push_back(e.Name);
        return out;
    }

    // Declared ahead of the repositories, which hold a reference to it: members are destroyed in
    // reverse order, so the clock goes last.
    base::FakeClock clock_{std::chrono::system_clock::time_point(std::chrono::seconds(1714528800))};
    std::shared_ptr<EmployeeRepository> repo_;
    std::shared_ptr<EmployeeLevelRepository> levels_;
    uint64_t base_ = 0;
    uint64_t senior_ = 0;
};

TEST_P(EmployeeRepositoryTest, TheKeywordIsAnIDAHanTextOrAPinyinPrefix) {
    const uint64_t zhang = Add("张三", base_);
    Add("张小凡", senior_);
    Add("李四", base_);
    Add("Brian", base_);
    Add("50% off", base_);
    Add("500 club", base_);
    const std::string id = std::to_string(zhang);
    struct Case {
        std::string keyword;
        std::vector<std::string> names;
    };
    // "zs" matches the initials of the first name but not "zxf" of the second, and "ZHANGX" is
    // lower-cased before it meets the pinyin. "50%" must miss "500 club" and "_" must find nobody,
    // which both fail if wildcards are not escaped. The blank keyword is trimmed away and lists
    // everyone.
    const std::vector<Case> cases{
        {"#" + id, {"张三"}},
        {id, {"张三"}},
        {"#", {}},
        {"#0", {}},
        {"#1a", {}},
        {"0", {}},
        {"99999999999999999999", {}},
        {"张", {"张三", "张小凡"}},
        {"zs", {"张三"}},
        {"ZHANGX", {"张小凡"}},
        {"an", {"Brian"}},
        {"50%", {"50% off"}},
        {"_", {}},
        {"   ", {"张三", "张小凡", "李四", "Brian", "50% off", "500 club"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Names(Query(c.keyword)), c.names) << "keyword " << c.keyword;
}

TEST_P(EmployeeRepositoryTest, FiltersJoinAndPagesCountEveryMatch) {
    Add("甲", base_);
    Add("乙", senior_, EmployeeStatus::kInactive);
    Add("丙", senior_);
    Add("丁", senior_);
    EXPECT_EQ(Names(Query("", senior_)), (std::vector<std::string>{"乙", "丙", "丁"}));
    EXPECT_EQ(Names(Query("", senior_, EmployeeStatus::kActive)),
              (std::vector<std::string>{"丙", "丁"}));
    // Page 2 of size 2 skips two of the three matches and leaves one, while the total still counts
    // all three.
    auto page = repo_->List(Query("", senior_, "", 2, 2));
    ASSERT_TRUE(page) << page.error().Text();
    EXPECT_EQ(page->Total, 3);
    ASSERT_EQ(page->Rows.size(), 1u);
    EXPECT_EQ(page->Rows[0].Name, "丁");
    ASSERT_TRUE(page->Rows[0].Level);
    EXPECT_EQ(page->Rows[0].Level->Name, "高级技师");
}

TEST_P(EmployeeRepositoryTest, ADeletedEmployeeIsOnlyFoundIncludingDeleted) {
    const uint64_t gone = Add("王五", senior_);
    const uint64_t kept = Add("赵六", base_, EmployeeStatus::kInactive);
    auto deleted = repo_->Delete(gone);
    ASSERT_TRUE(deleted && *deleted == 1);
    EXPECT_EQ(*repo_->Delete(gone), 0) << "a second delete changes nothing";

    EXPECT_EQ(Names(Query("")), (std::vector<std::string>{"赵六"}));
    EXPECT_FALSE(*repo_->FindByID(gone));
    // One deleted, one inactive and one unknown id: only the inactive employee comes back, and the
    // others are left out without an error.
    auto some = repo_->FindByIDs({gone, kept, 424242});
    ASSERT_TRUE(some);
    ASSERT_EQ(some->size(), 1u);
    EXPECT_EQ(some->front().ID, kept) << "an inactive employee is found; a deleted one is not";
    EXPECT_TRUE(repo_->FindByIDs({})->empty());

    auto found = repo_->FindByIDIncludingDeleted(gone);
    ASSERT_TRUE(found && *found);
    EXPECT_TRUE((*found)->DeletedAt);
    ASSERT_TRUE((*found)->Level);
    EXPECT_EQ((*found)->Level->Name, "高级技师");
    EXPECT_FALSE(*repo_->FindByIDIncludingDeleted(424242));

    // Removes the level directly, so the deleted employee now points at an id that no longer
    // exists.
    ASSERT_TRUE(tdb_.db->Exec("DELETE FROM `employee_levels` WHERE `id` = ?", {senior_}));
    auto orphan = repo_->FindByIDIncludingDeleted(gone);
    ASSERT_TRUE(orphan && *orphan);
    EXPECT_FALSE((*orphan)->Level) << "a level that is gone is not made up";
}

TEST_P(EmployeeRepositoryTest, WritesReachLiveRowsOnly) {
    const uint64_t id = Add("钱七", base_);
    // The values fill EmployeeUpdate by position, so reordering its text members would swap them
    // without a compile error.
    ASSERT_TRUE(repo_->Update(id, {"钱七七", "qianqiqi", "qqq", senior_, "13800000000",
                                   EmployeeStatus(EmployeeStatus::kInactive), "夜班"}));
    // Update has just set the employee inactive, so reading active below proves that this later
    // write took effect and left the other columns alone.
    ASSERT_TRUE(repo_->SetStatus(id, EmployeeStatus(EmployeeStatus::kActive)));
    auto e = **repo_->FindByID(id);
    EXPECT_EQ(e.Name, "钱七七");
    EXPECT_EQ(e.NameInitial, "qqq");
    EXPECT_EQ(e.LevelID, senior_);
    EXPECT_EQ(e.Phone, "13800000000");
    EXPECT_EQ(e.Status, EmployeeStatus::kActive);
    EXPECT_EQ(e.Remark, "夜班");

    ASSERT_TRUE(repo_->Delete(id));
    // Succeeds although the row is deleted; the unchanged status on the next line shows that
    // nothing was written.
    ASSERT_TRUE(repo_->SetStatus(id, EmployeeStatus(EmployeeStatus::kInactive)));
    EXPECT_EQ((*repo_->FindByIDIncludingDeleted(id))->Status, EmployeeStatus::kActive);
}

TEST_P(EmployeeRepositoryTest, LevelsCountLiveEmployeesOnly) {
    Add("甲", senior_);
    Add("乙", senior_, EmployeeStatus::kInactive);
    ASSERT_TRUE(repo_->Delete(Add("丙", senior_)));
    // The inactive employee counts and the deleted one does not, so three added give 2.
    EXPECT_EQ(*levels_->CountEmployees(senior_), 2);
    EXPECT_EQ((*levels_->FindByName("高级技师"))->ID, senior_);
    EXPECT_FALSE(*levels_->FindByName("高级"));
    // The level goes although employees still hold it, as the repository leaves that decision to
    // its caller.
    EXPECT_EQ(*levels_->Delete(senior_), 1);
    EXPECT_EQ(*levels_->Delete(senior_), 0);
}

// Tests written with TEST_P run only when their suite is instantiated.
TL_INSTANTIATE_FOR_ENGINES(EmployeeRepositoryTest);

}  // namespace
}  // namespace tellam::repository
