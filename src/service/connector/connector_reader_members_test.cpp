// The member queries of the connector reader over a real shop on both
// engines: three levels (the last without members), four members, one of
// them without a level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "service/connector/connector_reader.h"
#include "service/member/member_level_service.h"
#include "service/member/member_service.h"
#include "testing/migrated_database.h"

namespace tellam::service {
namespace {

namespace connector = infra::connector;
using Names = std::vector<std::string>;

class ConnectorReaderMembersTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        auto levelRepo = repository::NewMemberLevelRepository(tdb_.db, base::SystemClock());
        levels_ = NewMemberLevelService(levelRepo);
        members_ = NewMemberService(repository::NewMemberRepository(tdb_.db, base::SystemClock()), levelRepo,
                                    repository::NewBillRepository(tdb_.db, base::SystemClock()), base::SystemClock());
        ConnectorServices s;
        s.members = members_;
        s.levels = levels_;
        reader_ = NewConnectorReader(std::move(s));

        auto seeded = levels_->List();
        ASSERT_TRUE(seeded && seeded->size() == 1);
        auto saved = levels_->Save({{seeded->front().ID, "普通", 10000, ""}, {0, "金卡", 9500, "九五折"},
                                    {0, "钻石", 8800, ""}});
        ASSERT_TRUE(saved) << saved.error().Text();
        ASSERT_EQ(saved->Levels.size(), 3u);
        plain_ = saved->Levels[0].ID;
        gold_ = saved->Levels[1].ID;
        diamond_ = saved->Levels[2].ID;

        lin_ = Add("林_晓", "13800001111", plain_, 5000, "");
        linDa_ = Add("林大晓", "13800002222", gold_, 20000, "1990-05-04");
        pack_ = Add("满100%送", "13900003333", plain_, 0, "");
        zhang_ = Add("张三", "13900004444", plain_, 700, "");
        ASSERT_TRUE(tdb_.db->Exec("UPDATE `members` SET `level_id` = 0 WHERE `id` = ?", {zhang_}));
    }

    uint64_t Add(std::string nickname, std::string phone, uint64_t level, int64_t balance, std::string birthday) {
        MemberCreateInput in;
        in.Nickname = std::move(nickname);
        in.Phone = std::move(phone);
        in.WechatID = "wx-" + in.Phone;
        in.Gender = model::Gender("female");
        in.Birthday = std::move(birthday);
        in.LevelID = level;
        in.OperatorID = 1;
        auto m = members_->Create(in);
        EXPECT_TRUE(m) << m.error().Text();
        if (!m) return 0;
        EXPECT_TRUE(tdb_.db->Exec("UPDATE `members` SET `balance` = ? WHERE `id` = ?", {balance, m->ID}));
        return m->ID;
    }

    std::shared_ptr<MemberLevelService> levels_;
    std::shared_ptr<MemberService> members_;
    std::shared_ptr<ConnectorReader> reader_;
    const base::Context ctx_ = base::Context::Background();
    uint64_t plain_ = 0, gold_ = 0, diamond_ = 0;
    uint64_t lin_ = 0, linDa_ = 0, pack_ = 0, zhang_ = 0;
};

TEST_P(ConnectorReaderMembersTest, SearchMatchesLiterallyAndFiltersAndSortsAsAsked) {
    if (!Ready()) return;
    struct Case {
        connector::MemberQuery q;
        Names want;
    };
    const std::vector<Case> cases = {
        {{.Keyword = "_"}, {"林_晓"}},
        {{.Keyword = "%"}, {"满100%送"}},
        {{.Keyword = "林"}, {"林大晓", "林_晓"}},
        {{.Keyword = "#" + std::to_string(pack_)}, {"满100%送"}},
        {{.Keyword = "#0"}, {}},
        {{.Keyword = "2222"}, {"林大晓"}},
        {{.Keyword = "139"}, {"张三", "满100%送"}},
        {{.Keyword = "13800001111"}, {"林_晓"}},
        {{.BirthdayMonth = 5}, {"林大晓"}},
        {{.LevelID = gold_}, {"林大晓"}},
        {{.BalanceMinCents = 5000}, {"林大晓", "林_晓"}},
        {{.BalanceMinCents = 700, .BalanceMaxCents = 5000, .SortBy = "balance", .SortOrder = "asc"},
         {"张三", "林_晓"}},
        {{.BalanceMaxCents = 5000, .SortBy = "balance"}, {"林_晓", "张三", "满100%送"}},
    };
    for (const Case& c : cases) {
        auto page = reader_->SearchMembers(ctx_, c.q);
        ASSERT_TRUE(page) << c.q.Keyword << ": " << page.error().Text();
        Names got;
        for (const auto& m : page->Items) got.push_back(m.Nickname);
        EXPECT_EQ(got, c.want) << "keyword " << c.q.Keyword;
        EXPECT_EQ(page->Total, static_cast<int64_t>(c.want.size())) << c.q.Keyword;
        EXPECT_EQ(page->Page, 1);
        EXPECT_EQ(page->PageSize, 20);
    }
}

TEST_P(ConnectorReaderMembersTest, SearchPagesAndCountsEveryMatch) {
    if (!Ready()) return;
    auto second = reader_->SearchMembers(ctx_, {.Keyword = "林", .Page = 2, .PageSize = 1});
    ASSERT_TRUE(second) << second.error().Text();
    EXPECT_EQ(second->Total, 2);
    EXPECT_EQ(second->Page, 2);
    EXPECT_EQ(second->PageSize, 1);
    ASSERT_EQ(second->Items.size(), 1u);
    EXPECT_EQ(second->Items[0].Nickname, "林_晓");
    auto wide = reader_->SearchMembers(ctx_, {.Keyword = "林", .Page = -1, .PageSize = 500});
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->Page, 1);
    EXPECT_EQ(wide->PageSize, 50);
}

TEST_P(ConnectorReaderMembersTest, GetMemberGivesTheWholeRecordWithALevelWithoutFigures) {
    if (!Ready()) return;
    auto m = reader_->GetMember(ctx_, linDa_);
    ASSERT_TRUE(m) << m.error().Text();
    EXPECT_EQ(m->Nickname, "林大晓");
    EXPECT_EQ(m->Phone, "13800002222");
    EXPECT_EQ(m->WechatID, "wx-13800002222");
    EXPECT_EQ(m->Gender, "female");
    EXPECT_EQ(m->Birthday, "1990-05-04");
    EXPECT_EQ(m->BalanceCents, 20000);
    EXPECT_FALSE(m->LastConsumeAt);
    EXPECT_EQ(m->LevelID, gold_);
    EXPECT_EQ(m->Level, (connector::LevelOutput{gold_, "金卡", 9500, "九五折", 0, 0}))
        << "the level's figures belong to the level list";

    auto unassigned = reader_->GetMember(ctx_, zhang_);
    ASSERT_TRUE(unassigned) << unassigned.error().Text();
    EXPECT_EQ(unassigned->LevelID, 0u);
    EXPECT_EQ(unassigned->Level, connector::LevelOutput{});
    EXPECT_EQ(unassigned->Birthday, "");

    ASSERT_TRUE(members_->Delete(pack_));
    for (uint64_t id : {pack_, zhang_ + 1000}) {
        auto gone = reader_->GetMember(ctx_, id);
        ASSERT_FALSE(gone) << id;
        EXPECT_TRUE(gone.error().Is(connector::ErrMemberNotFound)) << gone.error().Text();
    }
    ASSERT_TRUE(tdb_.db->Exec("DROP TABLE `members`"));
    auto broken = reader_->GetMember(ctx_, lin_);
    ASSERT_FALSE(broken);
    EXPECT_FALSE(broken.error().Is(connector::ErrMemberNotFound)) << "a failed read is no missing member";
}

TEST_P(ConnectorReaderMembersTest, LevelsCarryTheirFiguresAndStatisticsAddTheUnassignedOnlyWhenThereAreAny) {
    if (!Ready()) return;
    auto levels = reader_->ListMemberLevels(ctx_);
    ASSERT_TRUE(levels) << levels.error().Text();
    EXPECT_EQ(*levels, (std::vector<connector::LevelOutput>{{plain_, "普通", 10000, "", 2, 5000},
                                                            {gold_, "金卡", 9500, "九五折", 1, 20000},
                                                            {diamond_, "钻石", 8800, "", 0, 0}}))
        << "tier order, a level without members at 0 and 0, no unassigned row";

    auto stats = reader_->GetMemberStats(ctx_);
    ASSERT_TRUE(stats) << stats.error().Text();
    EXPECT_EQ(stats->Total, 4);
    EXPECT_EQ(stats->NewToday, 4);
    EXPECT_EQ(stats->NewLast30Days, 4);
    EXPECT_EQ(stats->ActiveLast30Days, 0);
    EXPECT_EQ(stats->TotalBalanceCents, 25700);
    EXPECT_EQ(stats->ByLevel, (std::vector<connector::LevelStatsOutput>{{plain_, "普通", 10000, 2, 5000},
                                                                        {gold_, "金卡", 9500, 1, 20000},
                                                                        {diamond_, "钻石", 8800, 0, 0},
                                                                        {0, "未分配等级", 0, 1, 700}}));

    ASSERT_TRUE(members_->UpdateLevel(zhang_, diamond_));
    auto assigned = reader_->GetMemberStats(ctx_);
    ASSERT_TRUE(assigned);
    ASSERT_EQ(assigned->ByLevel.size(), 3u) << "every member has a level: no unassigned row";
    EXPECT_EQ(assigned->ByLevel.back(), (connector::LevelStatsOutput{diamond_, "钻石", 8800, 1, 700}));
}

TL_INSTANTIATE_FOR_ENGINES(ConnectorReaderMembersTest);

}  // namespace
}  // namespace tellam::service
