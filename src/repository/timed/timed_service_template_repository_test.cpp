/*
 * Follows one template through creation, edit, deletion and a second attempt at both writes, on
 * each instantiated engine. The fake clock is moved between creation and edit so that the edit's
 * own time stamp can be told apart.
 */
#include "repository/timed/timed_service_template_repository.h"

#include <gtest/gtest.h>

#include "model/record_store.h"
#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using model::TimedServiceTemplate;

class TimedServiceTemplateRepositoryTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        repo_ = NewTimedServiceTemplateRepository(tdb_.db, clock_);
    }

    base::FakeClock clock_{std::chrono::system_clock::time_point(std::chrono::seconds(1714528800))};
    std::shared_ptr<TimedServiceTemplateRepository> repo_;
};

TEST_P(TimedServiceTemplateRepositoryTest, UpdateWritesEveryColumnOfALiveTemplate) {
    // The sort is set to 3 because the edit carries no sort; reading 3 back shows that it was left
    // alone.
    TimedServiceTemplate tpl;
    tpl.Name = "台球";
    tpl.UnitMinutes = 15;
    tpl.Sort = 3;
    ASSERT_TRUE(repo_->Create(tpl));

    clock_.Advance(std::chrono::minutes(5));
    // The fields are filled by position. The four neighbouring integers all differ, so two swapped
    // columns would show up.
    const TimedServiceTemplateUpdate u{"台球夜场", 60,      3000, 30, 2000, model::TimedBillingRule("ceil"),
                                       4,          "22点后"};
    ASSERT_EQ(repo_->Update(tpl.ID, u).value(), 1);
    const auto got = repo_->FindByID(tpl.ID).value().value();
    EXPECT_EQ(got.Name, "台球夜场");
    EXPECT_EQ(got.InitialMinutes, 60);
    EXPECT_EQ(got.InitialFee, 3000);
    EXPECT_EQ(got.UnitMinutes, 30);
    EXPECT_EQ(got.OvertimePrice, 2000);
    EXPECT_EQ(got.BillingRule, "ceil");
    EXPECT_EQ(got.DefaultTableID, 4u);
    EXPECT_EQ(got.Remark, "22点后");
    EXPECT_EQ(got.Sort, 3) << "an edit keeps the place";
    // The clock has stood still since the edit, so its reading is still the edit's time.
    EXPECT_EQ(got.UpdatedAt, clock_.Now());

    ASSERT_EQ(repo_->Delete(tpl.ID).value(), 1);
    EXPECT_EQ(repo_->Update(tpl.ID, u).value(), 0) << "a deleted template is not written";
    EXPECT_EQ(repo_->Delete(tpl.ID).value(), 0);
    // Counting the deleted template with sort 3 would give 4.
    EXPECT_EQ(repo_->NextSort().value(), 0);
}

TL_INSTANTIATE_FOR_ENGINES(TimedServiceTemplateRepositoryTest);

}  // namespace
}  // namespace tellam::repository
