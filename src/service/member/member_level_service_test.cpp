/*
 * Checks the level list from its pure functions up to saves against a migrated database. The first
 * tests call the discount text and the list rules directly. The fixture then saves three levels
 * through the service itself and keeps the answer, so later tests can send those levels back by
 * id, changed, reordered or left out. Stored names are read back through the service to show what
 * a call changed or left alone.
 */
#include "service/member/member_level_service.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "model/member.h"
#include "model/record_store.h"
#include "testing/migrated_database.h"

namespace tellam::service {
namespace {

using Inputs = std::vector<MemberLevelItem>;
using Texts = std::vector<std::string>;

TEST(DiscountTextTest, ShortestExactDecimal) {
    struct Case {
        int64_t bp;
        const char* want;
    };
    // The cases cover a whole value, trimmed zeros, and padding: 1 leaves the digits 001, and 9505
    // has nothing to trim.
    for (auto [bp, want] : {Case{9000, "9折"}, Case{8500, "8.5折"}, Case{8850, "8.85折"}, Case{10000, "10折"},
                            Case{1, "0.001折"}, Case{9505, "9.505折"}}) {
        EXPECT_EQ(DiscountText(bp), want) << bp;
    }
}

TEST(ValidateLevelsTest, WarnsWhenAHigherLevelReducesLessThanAllBelowIt) {
    auto warnings = [](std::vector<int64_t> discounts) {
        Inputs in;
        // Id 0 is enough here, since validation does not look at ids. The generated names L0, L1
        // and so on are distinct, so only discounts can matter.
        for (size_t i = 0; i < discounts.size(); ++i) in.push_back({0, "L" + std::to_string(i), discounts[i], ""});
        auto got = ValidateLevels(in);
        EXPECT_TRUE(got) << got.error().Text();
        return got ? *got : Texts{};
    };
    EXPECT_EQ(warnings({9000, 9500}),
              (Texts{"等级“L1”的折扣(9.5折)高于低等级“L0”(9折)，优惠力度反而更小，请确认是否输入有误"}));
    auto two = warnings({9000, 9500, 9800});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1], "等级“L2”的折扣(9.8折)高于低等级“L1”(9.5折)，优惠力度反而更小，请确认是否输入有误");
    // 9500 is above the 9000 just before it but not above the reference 10000, so there is no
    // warning.
    EXPECT_TRUE(warnings({10000, 9000, 9500}).empty());
    // Equal discounts are accepted, since the comparison is strict.
    EXPECT_TRUE(warnings({9000, 9000, 8000}).empty());
}

TEST(ValidateLevelsTest, ListRulesInOrder) {
    struct Case {
        Inputs in;
        std::string want;
    };
    // One more than kMaxMemberLevels. Names are made distinct so that the count is the only rule
    // broken.
    Inputs many(21, MemberLevelItem{0, "", 9000, ""});
    for (size_t i = 0; i < many.size(); ++i) many[i].Name = "L" + std::to_string(i);
    // The third case breaks two rules at once: the second 金卡 also has discount 0, and the repeated
    // name must win. The last two cases lie just outside the limits of 1 and 10000.
    const std::vector<Case> cases = {
        {{}, "至少需要保留一个会员等级"},
        {many, "会员等级最多 20 个"},
        {{{0, "金卡", 9000, ""}, {0, "金卡", 0, ""}}, "等级名称“金卡”重复，请修改后重试"},
        {{{0, "金卡", 10001, ""}}, "等级“金卡”的折扣无效，须在 0.1~10 折之间"},
        {{{0, "金卡", 0, ""}}, "等级“金卡”的折扣无效，须在 0.1~10 折之间"},
    };
    for (const auto& c : cases) {
        auto got = ValidateLevels(c.in);
        ASSERT_FALSE(got) << c.want;
        EXPECT_EQ(got.error().Text(), c.want);
    }
}

class MemberLevelServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        repo_ = repository::NewMemberLevelRepository(tdb_.db, base::SystemClock());
        svc_ = NewMemberLevelService(repo_);
        // Ids of 0 create all three levels, and whatever the migrated table held is not in the
        // list, so it is removed. The tests rely on this order: index 0 is 普通, 1 is 银卡 and 2 is
        // 金卡.
        auto saved = svc_->Save({{0, "普通", 10000, ""}, {0, "银卡", 9500, ""}, {0, "金卡", 9000, "最高"}});
        ASSERT_TRUE(saved) << saved.error().Text();
        levels_ = saved->Levels;
        ASSERT_EQ(levels_.size(), 3u);
    }

    Texts Names() {
        auto got = svc_->List();
        EXPECT_TRUE(got) << got.error().Text();
        Texts out;
        if (got)
            for (const auto& l : *got) out.push_back(l.Name);
        return out;
    }

    // Inserts straight into the table, so a member needs nothing but a level and a phone to count
    // as using that level.
    uint64_t AddMember(uint64_t level, const std::string& phone) {
        model::Member m;
        m.Phone = phone;
        m.LevelID = level;
        EXPECT_TRUE(model::Insert(*tdb_.db, m, base::SystemClock().Now()));
        return m.ID;
    }

    // The description is sent empty, so saving a kept 金卡 clears its 最高.
    MemberLevelItem Keep(size_t i) const { return {levels_[i].ID, levels_[i].Name, levels_[i].Discount, ""}; }

    std::shared_ptr<repository::MemberLevelRepository> repo_;
    std::shared_ptr<MemberLevelService> svc_;
    std::vector<MemberLevelResponse> levels_;
};

TEST_P(MemberLevelServiceTest, RemovingALevelInUseFailsAndChangesNothing) {
    AddMember(levels_[1].ID, "13800000001");
    AddMember(levels_[1].ID, "13800000002");
    auto got = svc_->Save({Keep(0), Keep(2)});
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().Is(ErrMemberLevelInUse));
    EXPECT_EQ(got.error().Text(), "仍有会员在使用该等级，请先调整这些会员的等级：银卡（2 名会员）");
    // The refusal comes while planning, before the repository is asked to replace anything.
    EXPECT_EQ(Names(), (Texts{"普通", "银卡", "金卡"}));
}

TEST_P(MemberLevelServiceTest, ALevelUsedOnlyByDeletedMembersMayGo) {
    uint64_t m = AddMember(levels_[1].ID, "13800000001");
    // The row stays in the table marked as deleted, and must no longer count as a use of 银卡.
    ASSERT_TRUE(model::SoftDeleteByID<model::Member>(*tdb_.db, m, base::SystemClock().Now()));
    auto got = svc_->Save({Keep(0), Keep(2)});
    ASSERT_TRUE(got) << got.error().Text();
    EXPECT_EQ(Names(), (Texts{"普通", "金卡"}));
}

TEST_P(MemberLevelServiceTest, SwapsRenamesReordersAndStaleIdsInOneSave) {
    MemberLevelItem gold = Keep(2), plain = Keep(0);
    gold.Name = "普通";
    plain.Name = "金卡";
    // Silver is removed and a new level takes its name; a stale id is a new level.
    auto got = svc_->Save({gold, {0, "银卡", 9800, ""}, plain, {99999, "钻石", 8000, ""}});
    ASSERT_TRUE(got) << got.error().Text();
    ASSERT_EQ(got->Levels.size(), 4u);
    EXPECT_EQ(got->Levels[0].ID, levels_[2].ID);
    EXPECT_EQ(got->Levels[0].Name, "普通");
    EXPECT_EQ(got->Levels[0].Desc, "");
    EXPECT_EQ(got->Levels[2].ID, levels_[0].ID);
    // The unknown id is not adopted; the new level gets one of its own.
    EXPECT_NE(got->Levels[3].ID, 99999u);
    auto stored = repo_->List();
    ASSERT_TRUE(stored) << stored.error().Text();
    ASSERT_EQ(stored->size(), got->Levels.size());
    for (size_t i = 0; i < stored->size(); ++i) {
        EXPECT_EQ((*stored)[i].ID, got->Levels[i].ID);
        EXPECT_EQ((*stored)[i].Sort, static_cast<int64_t>(i));
    }
    // 9800 exceeds 9000 and becomes the reference, then 10000 exceeds 9800; 8000 raises nothing.
    EXPECT_EQ(got->Warnings.size(), 2u);
    // The lookup itself succeeds and finds no level, since the old 银卡 is gone although its name
    // lives on.
    EXPECT_FALSE(repo_->FindByID(levels_[1].ID)->has_value());
}

TEST_P(MemberLevelServiceTest, OneIdSentTwiceKeepsBothLevels) {
    // The first use keeps the stored row and the second becomes a new level, so neither entry is
    // lost.
    MemberLevelItem again = Keep(0);
    again.Name = "普通二";
    auto got = svc_->Save({Keep(0), again, Keep(1), Keep(2)});
    ASSERT_TRUE(got) << got.error().Text();
    EXPECT_EQ(Names(), (Texts{"普通", "普通二", "银卡", "金卡"}));
}

TEST_P(MemberLevelServiceTest, CheckReturnsWarningsAndWritesNothing) {
    // Saved for real, this list would delete all three stored levels, which makes the unchanged
    // names below a proper test of Check.
    auto warnings = svc_->Check({{0, "新一", 9000, ""}, {0, "新二", 9500, ""}});
    ASSERT_TRUE(warnings) << warnings.error().Text();
    EXPECT_EQ(warnings->size(), 1u);
    auto none = svc_->Check({Keep(0), Keep(1), Keep(2)});
    ASSERT_TRUE(none) << none.error().Text();
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(Names(), (Texts{"普通", "银卡", "金卡"}));
}

TL_INSTANTIATE_FOR_ENGINES(MemberLevelServiceTest);

}  // namespace
}  // namespace tellam::service
