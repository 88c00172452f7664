/*
 * These tests run the level repository against a migrated database, once per engine. The fixture
 * first swaps the seeded levels for 银卡 at sort 0 and 金卡 at sort 1, using the same ReplaceAll that
 * the tests examine. Each test then reads ids back through List, whose order makes index 0 the 银卡
 * level and index 1 the 金卡 level.
 */
#include "repository/member/member_level_repository.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "model/member.h"
#include "model/record_store.h"
#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using model::MemberLevel;

class MemberLevelRepositoryTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database `repo_` stays null, so nothing below may run.
        if (!Ready()) return;
        repo_ = NewMemberLevelRepository(tdb_.db, base::SystemClock());
        // Start from two known levels instead of the seeded ones.
        auto seeded = repo_->List();
        ASSERT_TRUE(seeded) << seeded.error().Text();
        MemberLevelChanges c;
        for (const auto& l : *seeded) c.DeleteIDs.push_back(l.ID);
        c.Create = {Level("银卡", 0, 9500), Level("金卡", 1, 9000)};
        ASSERT_TRUE(repo_->ReplaceAll(c));
    }

    // An `id` of 0 stands for a level still to be created; updates pass the stored id.
    static MemberLevel Level(std::string name, int64_t sort, int64_t discount, uint64_t id = 0) {
        MemberLevel l;
        l.ID = id;
        l.Name = std::move(name);
        l.Sort = sort;
        l.Discount = discount;
        return l;
    }

    // The names in list order, so comparing them checks the sort as well. A failed read is
    // recorded as a test failure and gives an empty list.
    std::vector<std::string> Names() {
        auto levels = repo_->List();
        EXPECT_TRUE(levels) << levels.error().Text();
        std::vector<std::string> out;
        if (levels)
            for (const auto& l : *levels) out.push_back(l.Name);
        return out;
    }

    // Insert writes the new id into `m`, which is how the caller learns it.
    uint64_t AddMember(uint64_t level, std::string phone) {
        model::Member m;
        m.Phone = std::move(phone);
        m.LevelID = level;
        EXPECT_TRUE(model::Insert(*tdb_.db, m, base::SystemClock().Now()));
        return m.ID;
    }

    std::shared_ptr<MemberLevelRepository> repo_;
};

// First the 银卡 row is renamed 金卡 while the old 金卡 row is deleted and a new 银卡 is inserted, so both
// names change hands in one save. Then the two surviving rows trade names, which fails if either
// final name is written while the other row still holds it.
TEST_P(MemberLevelRepositoryTest, KeptLevelsSwapNamesAndANewOneTakesARemovedName) {
    auto before = *repo_->List();
    ASSERT_EQ(before.size(), 2u);
    MemberLevelChanges c;
    c.Update = {Level("金卡", 0, 9500, before[0].ID)};
    c.Create = {Level("银卡", 1, 8000)};
    c.DeleteIDs = {before[1].ID};
    ASSERT_TRUE(repo_->ReplaceAll(c));
    EXPECT_EQ(Names(), (std::vector<std::string>{"金卡", "银卡"}));

    auto now = *repo_->List();
    MemberLevelChanges swap;
    swap.Update = {Level("银卡", 0, 9500, now[0].ID), Level("金卡", 1, 8000, now[1].ID)};
    ASSERT_TRUE(repo_->ReplaceAll(swap));
    EXPECT_EQ(Names(), (std::vector<std::string>{"银卡", "金卡"}));
    EXPECT_EQ((*repo_->FindByID(now[0].ID))->Name, "银卡");
}

// The second 同名 breaks the unique name after the delete and the first insert have already run, so
// the unchanged list shows that both were rolled back.
TEST_P(MemberLevelRepositoryTest, AFailedStepLeavesTheListAsItWas) {
    auto before = *repo_->List();
    MemberLevelChanges c;
    c.DeleteIDs = {before[0].ID};
    c.Create = {Level("同名", 0, 9000), Level("同名", 1, 9000)};
    EXPECT_FALSE(repo_->ReplaceAll(c));
    EXPECT_EQ(Names(), (std::vector<std::string>{"银卡", "金卡"}));
}

// The second level's only member is soft-deleted, so that level is missing from the map instead of
// being present with 0.
TEST_P(MemberLevelRepositoryTest, MembersAreCountedPerLevelLiveOnly) {
    auto levels = *repo_->List();
    AddMember(levels[0].ID, "13800000001");
    AddMember(levels[0].ID, "13800000002");
    uint64_t gone = AddMember(levels[1].ID, "13800000003");
    ASSERT_TRUE(model::SoftDeleteByID<model::Member>(*tdb_.db, gone, base::SystemClock().Now()));

    auto got = repo_->CountMembersByLevelIDs({levels[0].ID, levels[1].ID});
    ASSERT_TRUE(got) << got.error().Text();
    EXPECT_EQ(*got, (std::map<uint64_t, int64_t>{{levels[0].ID, 2}}));
    EXPECT_TRUE(repo_->CountMembersByLevelIDs({})->empty());
}

TL_INSTANTIATE_FOR_ENGINES(MemberLevelRepositoryTest);

}  // namespace
}  // namespace tellam::repository
