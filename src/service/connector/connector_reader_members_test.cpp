// The member queries of the connector reader over a real shop on both
// engines: three levels (the last without members), four members, one of
// them without a level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "base/time_text.h"
#include "infra/connector/member_tools.h"
#include "model/point_record.h"
#include "model/record_store.h"
#include "service/connector/connector_reader.h"
#include "service/member/member_level_service.h"
#include "service/member/member_service.h"
#include "service/points/points_service.h"
#include "testing/connector_answers.h"
#include "testing/migrated_database.h"

namespace tellam::service {
namespace {

namespace connector = infra::connector;
using Names = std::vector<std::string>;
using testing::Published;

// Builds the reader over real services and repositories on the test database, and seeds the same
// levels and members before each test. The bill, recharge and trade services are not set, so
// GetMemberOverview cannot be exercised with this fixture.
class ConnectorReaderMembersTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Returning here leaves reader_ and the services null, which is why each test asks Ready()
        // again before it uses them.
        if (!Ready()) return;
        auto levelRepo = repository::NewMemberLevelRepository(tdb_.db, base::SystemClock());
        levels_ = NewMemberLevelService(levelRepo);
        members_ = NewMemberService(repository::NewMemberRepository(tdb_.db, base::SystemClock()), levelRepo,
                                    repository::NewBillRepository(tdb_.db, base::SystemClock()),
                                    base::SystemClock());
        ConnectorServices s;
        // The fixture keeps its own pointers to these two services, so a test can change levels or
        // members behind the reader and then query again.
        s.members = members_;
        s.levels = levels_;
        s.points = NewPointsService(repository::NewPointRepository(tdb_.db, base::SystemClock()));
        reader_ = NewConnectorReader(std::move(s));

        // The migrated database already holds one level. Its id is reused in the Save below, so it
        // is kept as the first level, while the entries with id 0 are new ones.
        auto seeded = levels_->List();
        ASSERT_TRUE(seeded && seeded->size() == 1);
        auto saved = levels_->Save(
            {{seeded->front().ID, "普通", 10000, ""}, {0, "金卡", 9500, "九五折"}, {0, "钻石", 8800, ""}});
        ASSERT_TRUE(saved) << saved.error().Text();
        ASSERT_EQ(saved->Levels.size(), 3u);
        // The ids are read by position, relying on Save returning the levels in the order they
        // were given.
        plain_ = saved->Levels[0].ID;
        gold_ = saved->Levels[1].ID;
        diamond_ = saved->Levels[2].ID;

        // The nicknames with _ and % hold the SQL LIKE wildcards, so a search that did not escape
        // them would match too many members. The order of these calls matters as well: searches
        // without a sort field expect the member added later first.
        lin_ = Add("林_晓", "13800001111", plain_, 5000, "");
        linDa_ = Add("林大晓", "13800002222", gold_, 20000, "1990-05-04");
        pack_ = Add("满100%送", "13900003333", plain_, 0, "");
        zhang_ = Add("张三", "13900004444", plain_, 700, "");
        // Add gives Create a real level, so the unassigned state, level_id 0, is set in the table
        // afterwards. This member is what makes the statistics grow their extra row.
        ASSERT_TRUE(tdb_.db->Exec("UPDATE `members` SET `level_id` = 0 WHERE `id` = ?", {zhang_}));
    }

    // Creates the member through the service, then writes the balance straight into the table, so
    // no recharge or points record is made along the way. Returns 0 if the creation fails.
    uint64_t Add(std::string nickname, std::string phone, uint64_t level, int64_t balance,
                 std::string birthday) {
        MemberCreateRequest in;
        in.Nickname = std::move(nickname);
        in.Phone = std::move(phone);
        // Reads in.Phone because phone has just been moved from. 13800002222 gives wx-13800002222,
        // which the GetMember test expects.
        in.WechatID = "wx-" + in.Phone;
        in.Gender = model::Gender("female");
        in.Birthday = std::move(birthday);
        in.LevelID = level;
        auto m = members_->Create(in, 1);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns an id. Hence the explicit check on the next line.
        EXPECT_TRUE(m) << m.error().Text();
        if (!m) return 0;
        EXPECT_TRUE(tdb_.db->Exec("UPDATE `members` SET `balance` = ? WHERE `id` = ?", {balance, m->ID}));
        return m->ID;
    }

    // A point record of the member made at `at`; its id.
    uint64_t AddPoints(uint64_t member, std::string_view type, int64_t delta, std::string_view at,
                       std::optional<uint64_t> recharge = std::nullopt) {
        // Written through the model and not the points service, so that the creation time can be
        // chosen. Passing a recharge id turns the row into a recharge award with a rule and a base
        // amount; without one it carries a reason instead.
        model::PointRecord r;
        r.MemberID = member;
        r.Type = model::PointType(type);
        r.Delta = delta;
        // Holds just this record's change, not a running total over the member's earlier records.
        r.PointsPost = delta;
        r.Rule = recharge ? "recharge" : "";
        r.BaseAmount = recharge ? 10000 : 0;
        r.RechargeID = recharge;
        r.Reason = recharge ? "" : "补录";
        r.AdminID = 1;
        // The time text must parse, since the result is dereferenced unchecked. Insert also fills
        // in r.ID, which is returned below.
        EXPECT_TRUE(model::Insert(*tdb_.db, r, *base::ParseTimeText(at)));
        return r.ID;
    }

    std::shared_ptr<MemberLevelService> levels_;
    std::shared_ptr<MemberService> members_;
    std::shared_ptr<ConnectorReader> reader_;
    const base::Context ctx_ = base::Context::Background();
    // Zero until SetUp has stored the real ids.
    uint64_t plain_ = 0, gold_ = 0, diamond_ = 0;
    uint64_t lin_ = 0, linDa_ = 0, pack_ = 0, zhang_ = 0;
};

TEST_P(ConnectorReaderMembersTest, SearchMatchesLiterallyAndFiltersAndSortsAsAsked) {
    if (!Ready()) return;
    struct Case {
        connector::MemberQuery q;
        Names want;
    };
    // A keyword matches part of a nickname or phone: 2222 finds 13800002222, and 139 finds both
    // phones starting with it. A # followed by a number selects by member id, and #0 finds nobody.
    // Balance bounds are inclusive: 700 to 5000 takes the members at exactly 700 and 5000 and
    // leaves out 0 and 20000. Sorting by balance without an order puts the highest first, here
    // 5000, 700, 0.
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
        // Holds because each case's matches fit on one page; Total counts matches, not rows on the
        // page.
        EXPECT_EQ(page->Total, static_cast<int64_t>(c.want.size())) << c.q.Keyword;
        EXPECT_EQ(page->Page, 1);
        // The cases ask for no page size, so this is the default.
        EXPECT_EQ(page->PageSize, 20);
        Published(connector::SearchMembersOutput{page->Total, page->Page, page->PageSize, page->Items},
                  connector::SearchMembersTool());
    }
}

TEST_P(ConnectorReaderMembersTest, SearchPagesAndCountsEveryMatch) {
    if (!Ready()) return;
    // Two members match and the page holds one, so page 2 is the second match, the member added
    // earlier, while Total stays 2.
    auto second = reader_->SearchMembers(ctx_, {.Keyword = "林", .Page = 2, .PageSize = 1});
    ASSERT_TRUE(second) << second.error().Text();
    EXPECT_EQ(second->Total, 2);
    EXPECT_EQ(second->Page, 2);
    EXPECT_EQ(second->PageSize, 1);
    ASSERT_EQ(second->Items.size(), 1u);
    EXPECT_EQ(second->Items[0].Nickname, "林_晓");
    // Paging out of range is corrected and not refused: -1 becomes the first page and 500 is cut
    // to 50.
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
    // No purchase was made for this member, so the time is absent and not a zero date.
    EXPECT_FALSE(m->LastConsumeAt);
    EXPECT_EQ(m->LevelID, gold_);
    // Gold does have one member holding 20000, so the two zeros prove that the figures are left
    // out, not that they happen to be 0.
    EXPECT_EQ(m->Level, (connector::LevelOutput{gold_, "金卡", 9500, "九五折", 0, 0}))
        << "the level's figures belong to the level list";

    Published(connector::GetMemberOutput{*m}, connector::GetMemberTool());

    // A member without a level is still a valid answer: its level is a default record with id 0,
    // not an error.
    auto unassigned = reader_->GetMember(ctx_, zhang_);
    ASSERT_TRUE(unassigned) << unassigned.error().Text();
    Published(connector::GetMemberOutput{*unassigned}, connector::GetMemberTool());
    EXPECT_EQ(unassigned->LevelID, 0u);
    EXPECT_EQ(unassigned->Level, connector::LevelOutput{});
    EXPECT_EQ(unassigned->Birthday, "");

    ASSERT_TRUE(members_->Delete(pack_));
    // A deleted member and an id beyond the last one created must look the same to the caller.
    for (uint64_t id : {pack_, zhang_ + 1000}) {
        auto gone = reader_->GetMember(ctx_, id);
        ASSERT_FALSE(gone) << id;
        EXPECT_TRUE(gone.error().Is(connector::ErrMemberNotFound)) << gone.error().Text();
    }
    // Makes the read itself fail. It has to come last, as nothing after it can read members.
    ASSERT_TRUE(tdb_.db->Exec("DROP TABLE `members`"));
    auto broken = reader_->GetMember(ctx_, lin_);
    ASSERT_FALSE(broken);
    EXPECT_FALSE(broken.error().Is(connector::ErrMemberNotFound)) << "a failed read is no missing member";
}

TEST_P(ConnectorReaderMembersTest, LevelsCarryTheirFiguresAndStatisticsAddTheUnassignedOnlyWhenThereAreAny) {
    if (!Ready()) return;
    auto levels = reader_->ListMemberLevels(ctx_);
    ASSERT_TRUE(levels) << levels.error().Text();
    // The first level counts two members, with 5000 and 0, and gold one with 20000. The unassigned
    // member's 700 appears in none of the rows.
    EXPECT_EQ(*levels, (std::vector<connector::LevelOutput>{{plain_, "普通", 10000, "", 2, 5000},
                                                            {gold_, "金卡", 9500, "九五折", 1, 20000},
                                                            {diamond_, "钻石", 8800, "", 0, 0}}))
        << "tier order, a level without members at 0 and 0, no unassigned row";
    Published(connector::ListMemberLevelsOutput{*levels}, connector::ListMemberLevelsTool());

    auto stats = reader_->GetMemberStats(ctx_);
    ASSERT_TRUE(stats) << stats.error().Text();
    EXPECT_EQ(stats->Total, 4);
    EXPECT_EQ(stats->NewToday, 4);
    EXPECT_EQ(stats->NewLast30Days, 4);
    EXPECT_EQ(stats->ActiveLast30Days, 0);
    // 5000 + 20000 + 0 + 700. Unlike the level list, this total includes the unassigned member, so
    // it equals the sum of the four rows below.
    EXPECT_EQ(stats->TotalBalanceCents, 25700);
    EXPECT_EQ(stats->ByLevel, (std::vector<connector::LevelStatsOutput>{{plain_, "普通", 10000, 2, 5000},
                                                                        {gold_, "金卡", 9500, 1, 20000},
                                                                        {diamond_, "钻石", 8800, 0, 0},
                                                                        {0, "未分配等级", 0, 1, 700}}));
    Published(*stats, connector::GetMemberStatsTool());

    // Gives the last unassigned member a level. Its 700 moves to the diamond row and the row with
    // id 0 disappears, which leaves three rows.
    ASSERT_TRUE(members_->UpdateLevel(zhang_, diamond_));
    auto assigned = reader_->GetMemberStats(ctx_);
    ASSERT_TRUE(assigned);
    ASSERT_EQ(assigned->ByLevel.size(), 3u) << "every member has a level: no unassigned row";
    EXPECT_EQ(assigned->ByLevel.back(), (connector::LevelStatsOutput{diamond_, "钻石", 8800, 1, 700}));
}

TEST_P(ConnectorReaderMembersTest, PointsOfOneMemberByTypeAndWholeDaysNewestFirst) {
    if (!Ready()) return;
    // The times sit on day borders: the first instant of January, its last second, and the first
    // instant of February. Days are cut at +08:00: the first record is 16:00 on 31 December in
    // UTC, yet the case ending on 2023-12-31 expects no rows.
    const uint64_t award = AddPoints(linDa_, "award", 100, "2024-01-01T00:00:00+08:00", 77);
    const uint64_t added = AddPoints(linDa_, "manual_add", 5, "2024-01-31T23:59:59+08:00");
    const uint64_t deducted = AddPoints(linDa_, "deduct", -3, "2024-02-01T00:00:00+08:00");
    // Another member's award inside the January range, to show that rows of other members stay out
    // of both list and total.
    AddPoints(lin_, "award", 50, "2024-01-15T12:00:00+08:00", 78);
    using Ids = std::vector<uint64_t>;
    // Page and size default to 0, which the reader turns into the first page at the default size.
    auto query = [](uint64_t member, std::string type = "", std::string start = "", std::string end = "",
                    int64_t page = 0, int64_t size = 0) {
        connector::RecordQuery q;
        q.MemberID = member;
        q.Page = page;
        q.PageSize = size;
        q.Type = std::move(type);
        q.StartDate = std::move(start);
        q.EndDate = std::move(end);
        return q;
    };
    struct Case {
        connector::RecordQuery q;
        Ids want;
        int64_t total;
    };
    // Both dates are inclusive, so January takes the record at 23:59:59 on the 31st but not the
    // one a second later. With three records and a size of 2, page 2 holds only the oldest, and
    // the total is still 3. The member without points gets an empty page, not an error.
    const std::vector<Case> cases = {
        {query(linDa_), {deducted, added, award}, 3},
        {query(linDa_, "award"), {award}, 1},
        {query(linDa_, "", "2024-01-01", "2024-01-31"), {added, award}, 2},
        {query(linDa_, "", "2024-02-01"), {deducted}, 1},
        {query(linDa_, "", "", "2023-12-31"), {}, 0},
        {query(linDa_, "", "", "", 2, 2), {award}, 3},
        {query(zhang_), {}, 0},
    };
    for (const Case& c : cases) {
        auto page = reader_->ListMemberPoints(ctx_, c.q);
        ASSERT_TRUE(page) << page.error().Text();
        Ids got;
        for (const auto& r : page->Items) got.push_back(r.ID);
        EXPECT_EQ(got, c.want) << c.q.Type << " " << c.q.StartDate << ".." << c.q.EndDate << " p" << c.q.Page;
        EXPECT_EQ(page->Total, c.total);
        Published(connector::MemberPointsOutput{page->Total, 1, 20, page->Items}, connector::ListMemberPointsTool());
    }

    // The same date at both ends covers that one whole day and leaves just the award, whose fields
    // are then checked one by one.
    auto one = reader_->ListMemberPoints(ctx_, query(linDa_, "", "2024-01-01", "2024-01-01"));
    ASSERT_TRUE(one && one->Items.size() == 1);
    const connector::PointRecordOutput& r = one->Items[0];
    EXPECT_EQ(r.Type, "award");
    EXPECT_EQ(r.Delta, 100);
    EXPECT_EQ(r.Rule, "recharge");
    EXPECT_EQ(r.BaseAmountCents, 10000);
    EXPECT_EQ(r.RechargeID, std::optional<uint64_t>(77));
    EXPECT_EQ(r.CreatedAt, *base::ParseTimeText("2024-01-01T00:00:00+08:00"));

    ASSERT_TRUE(members_->Delete(pack_));
    // Id 0 and a deleted member are refused with the not-found error, in contrast to the empty
    // page for an existing member without points.
    for (uint64_t id : {uint64_t{0}, pack_}) {
        auto gone = reader_->ListMemberPoints(ctx_, query(id));
        ASSERT_FALSE(gone) << id;
        EXPECT_TRUE(gone.error().Is(connector::ErrMemberNotFound)) << gone.error().Text();
    }
}

// The TEST_P bodies above run only through this instantiation, which repeats each of them for
// every engine.
TL_INSTANTIATE_FOR_ENGINES(ConnectorReaderMembersTest);

}  // namespace
}  // namespace tellam::service
