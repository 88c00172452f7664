// The member tools as a client calls them, over a reader of the test's own:
// the argument rules and their order, what the reader is asked, how its
// failures read, and answers that fit the tools' published schemas.
#include "infra/connector/member_tools.h"

#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/time_text.h"
#include "platform/sql/errors.h"
#include "testing/connector_probe.h"
#include "testing/connector_tools.h"
#include "testing/mcp_client.h"

namespace tellam::infra::connector {
namespace {

using json = nlohmann::json;
using Clock = std::chrono::system_clock;

// The parse result is dereferenced without a check, so pass only texts known to be valid times.
Clock::time_point At(std::string_view rfc3339) { return *base::ParseTimeText(rfc3339); }

// A member with the awkward values on purpose: negative points, a creation time with half a
// second, and LastRechargeAt left unset so that it has to come out as null.
MemberOutput SampleMember() {
    MemberOutput m;
    m.ID = 12;
    m.Nickname = "林晓";
    m.Phone = "13800001390";
    m.WechatID = "lin-xiao";
    m.Gender = "female";
    m.Birthday = "1990-05-04";
    m.LevelID = 2;
    // In order: ID, name, discount in basis points, description, member count and balance in
    // cents. 9500 basis points means paying 95 percent.
    m.Level = {2, "金卡", 9500, "九五折", 0, 0};
    m.BalanceCents = 12345;
    m.Points = -3;
    m.LastConsumeAt = At("2024-03-01T10:00:00+08:00");
    m.CreatedAt = At("2023-01-02T03:04:05.5+08:00");
    return m;
}

// Answers from what the test put in, and keeps what it was asked; every query
// fails with `failure` when one is set.
struct MemberReader : testing::ProbeReader {
    // Guards the recorded queries. The overrides take it while they write, so a test must not hold
    // it across a tool call, or the reader would block on it.
    std::mutex mu;
    std::vector<MemberQuery> searches;
    std::vector<uint64_t> lookups;
    std::vector<RecordQuery> pointQueries;
    std::vector<PointRecordOutput> points;
    // Set it before the call under test; while it is set no query returns its value.
    std::optional<Error> failure;
    int64_t total = 0;
    std::vector<MemberOutput> found;
    std::vector<LevelOutput> levels;
    MemberStatsOutput stats;

    template <class T>
    Result<T> Answer(T value) {
        // Counted before the failure check, so a failing read still counts as one call, and a
        // count of 0 proves that the reader was not asked at all.
        ++calls;
        if (failure) return Fail(*failure);
        return value;
    }

    Result<MemberPage> SearchMembers(const base::Context&, const MemberQuery& q) override {
        std::lock_guard lock(mu);
        searches.push_back(q);
        // Echoes the page and size it was asked for, which lets a test see the corrected paging in
        // the tool's answer.
        return Answer(MemberPage{total, q.Page, q.PageSize, found});
    }
    Result<MemberOutput> GetMember(const base::Context&, uint64_t id) override {
        std::lock_guard lock(mu);
        lookups.push_back(id);
        MemberOutput m = SampleMember();
        // The sample's own ID is replaced, so the answer belongs to the member that was asked for.
        m.ID = id;
        return Answer(m);
    }
    Result<MemberOverviewOutput> GetMemberOverview(const base::Context&, uint64_t id) override {
        std::lock_guard lock(mu);
        lookups.push_back(id);
        // The lists stay empty on purpose; the overview test checks that they are sent as empty
        // arrays and not left out.
        MemberOverviewOutput o;
        // The sample keeps its ID of 12 here whatever ID is asked for, so callers should ask for
        // 12 if they compare it.
        o.Member = SampleMember();
        // Bills, recharges, trades and points, in that order.
        o.Counts = {7, 2, 9, 0};
        return Answer(o);
    }
    Result<std::vector<LevelOutput>> ListMemberLevels(const base::Context&) override {
        return Answer(levels);
    }
    Result<MemberStatsOutput> GetMemberStats(const base::Context&) override { return Answer(stats); }
    Result<PointPage> ListMemberPoints(const base::Context&, const RecordQuery& q) override {
        std::lock_guard lock(mu);
        pointQueries.push_back(q);
        // The answer holds no page or size, so the tool has to report those from its own query.
        return Answer(PointPage{total, points});
    }
};

// Shared by the fixture's harness and by WithMemberTools, so both kinds of test run the same
// tools.
std::vector<Tool> MemberToolList() {
    return {SearchMembersTool(),     GetMemberTool(),        ListMemberLevelsTool(),
            GetMemberOverviewTool(), ListMemberPointsTool(), GetMemberStatsTool()};
}

// Hands over the function itself and not a finished list, for the tests that start a whole probe.
ManagerOptions WithMemberTools() {
    ManagerOptions o;
    o.tools = MemberToolList;
    return o;
}

// GoogleTest builds a new fixture for each test, so the reader's call count and recorded queries
// start out empty every time.
class MemberToolsTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running against a harness that did not
    // start.
    void SetUp() override { ASSERT_TRUE(harness_.Start(reader_)); }

    // The answer of a call that must succeed, checked against the tool's own
    // output schema as published.
    json Call(std::string_view tool, const json& args) { return harness_.Answer(tool, args); }

    // Declared before harness_, so it is built first and destroyed last.
    std::shared_ptr<MemberReader> reader_ = std::make_shared<MemberReader>();
    testing::ToolHarness harness_{MemberToolList(), base::SystemClock().Now()};
};

TEST_F(MemberToolsTest, SearchRefusesBadArgumentsInTheirOrderBeforeAnyRead) {
    // The longest keyword allowed; the case below adds one more character to make 51.
    const std::string fifty(50, 'k');
    struct Case {
        json args;
        std::string message;
    };
    // Rows with two or more faults pin the order of the rules: the expected text belongs to the
    // earlier one. An overlong keyword beats month 13, month 13 beats a negative balance, and a
    // wrong sort field beats a wrong direction.
    const std::vector<Case> cases = {
        {json::object(), ErrMemberSearchUnbounded.Text()},
        {{{"keyword", "   "}}, ErrMemberSearchUnbounded.Text()},
        {{{"page", 2}, {"pageSize", 10}, {"sortBy", "balance"}}, ErrMemberSearchUnbounded.Text()},
        {{{"keyword", fifty + "k"}, {"birthdayMonth", 13}}, "关键词过长，最多 50 个字"},
        {{{"birthdayMonth", 13}, {"balanceMinCents", -1}}, "生日月份必须在 1 到 12 之间"},
        {{{"birthdayMonth", -1}}, "生日月份必须在 1 到 12 之间"},
        {{{"balanceMaxCents", -1}, {"sortBy", "x"}}, "余额不能为负数"},
        {{{"balanceMinCents", 50000}, {"balanceMaxCents", 10000}}, "余额下限不能大于上限"},
        {{{"keyword", "a"}, {"sortBy", "Balance"}, {"sortOrder", "up"}}, ErrMemberSortField.Text()},
        {{{"keyword", "a"}, {"sortBy", "created_at"}}, ErrMemberSortField.Text()},
        {{{"keyword", "a"}, {"sortOrder", "DESC"}, {"lastConsumeBefore", "x"}},
         "排序方向不支持：可用 desc、asc"},
        {{{"lastConsumeBefore", "2024-02-30"}}, "最后消费日期格式不正确，应为 YYYY-MM-DD"},
        {{{"keyword", "a"}, {"lastConsumeBefore", "2024/03/01"}}, "最后消费日期格式不正确，应为 YYYY-MM-DD"},
        {{{"levelId", -1}}, "参数 levelId 不能小于 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(harness_.Refusal("search_members", c.args), c.message) << c.args;
    }
    // Checked once after the loop, so a single read by any of the cases would show up.
    EXPECT_EQ(reader_->calls, 0);
    EXPECT_FALSE(harness_.Probe().Logged("连接器工具调用")) << "refused arguments are not logged";
}

TEST_F(MemberToolsTest, SearchHandsTheReaderTheTrimmedQueryWithThePageItServes) {
    struct Case {
        json args;
        // Fields not named in a case keep the defaults of MemberQuery, and they are compared too,
        // so a stray filter would be noticed.
        MemberQuery want;
    };
    // Covers both what is trimmed and what is corrected. The keyword "  #12 " arrives as "#12", a
    // date with blanks becomes midnight at +08:00 of that day, and sizes of 80 and -5 turn into 50
    // and 20. The equal bounds of 100 show that such a range is not taken as reversed.
    const std::vector<Case> cases = {
        {{{"keyword", "  #12 "}}, {.Keyword = "#12", .Page = 1, .PageSize = 20}},
        {{{"keyword", " "}, {"birthdayMonth", 5}}, {.Page = 1, .PageSize = 20, .BirthdayMonth = 5}},
        {{{"balanceMinCents", 50000}}, {.Page = 1, .PageSize = 20, .BalanceMin = 50000}},
        {{{"balanceMaxCents", 100}, {"balanceMinCents", 100}},
         {.Page = 1, .PageSize = 20, .BalanceMin = 100, .BalanceMax = 100}},
        {{{"levelId", 3}, {"page", 3}, {"pageSize", 7}}, {.Page = 3, .PageSize = 7, .LevelID = 3}},
        {{{"lastConsumeBefore", " 2024-03-01 "}},
         {.Page = 1, .PageSize = 20, .LastConsumeBefore = At("2024-03-01T00:00:00+08:00")}},
        {{{"keyword", "a"}, {"sortBy", "  balance "}, {"sortOrder", " asc"}, {"page", 0}, {"pageSize", 80}},
         {.Keyword = "a", .Page = 1, .PageSize = 50, .SortBy = "balance", .SortOrder = "asc"}},
        {{{"keyword", "a"}, {"sortBy", "lastRechargeAt"}, {"sortOrder", "desc"}, {"pageSize", -5}},
         {.Keyword = "a", .Page = 1, .PageSize = 20, .SortBy = "lastRechargeAt", .SortOrder = "desc"}},
    };
    for (const Case& c : cases) {
        const json out = Call("search_members", c.args);
        EXPECT_EQ(out["page"], c.want.Page) << c.args;
        EXPECT_EQ(out["pageSize"], c.want.PageSize) << c.args;
        EXPECT_EQ(out["items"], json::array()) << "an empty page is an empty list";
        // Taken only after the call has returned, because SearchMembers needs the same mutex to
        // record its query.
        std::lock_guard lock(reader_->mu);
        ASSERT_FALSE(reader_->searches.empty()) << c.args;
        // The list grows with each case, so the last entry is the one that belongs to this call.
        const MemberQuery& got = reader_->searches.back();
        EXPECT_EQ(got.Keyword, c.want.Keyword) << c.args;
        EXPECT_EQ(got.Page, c.want.Page) << c.args;
        EXPECT_EQ(got.PageSize, c.want.PageSize) << c.args;
        EXPECT_EQ(got.LevelID, c.want.LevelID) << c.args;
        // Compares optionals, so a case without a date also proves that none was passed on.
        EXPECT_EQ(got.LastConsumeBefore, c.want.LastConsumeBefore) << c.args;
        EXPECT_EQ(got.BirthdayMonth, c.want.BirthdayMonth) << c.args;
        EXPECT_EQ(got.BalanceMin, c.want.BalanceMin) << c.args;
        EXPECT_EQ(got.BalanceMax, c.want.BalanceMax) << c.args;
        EXPECT_EQ(got.SortBy, c.want.SortBy) << c.args;
        EXPECT_EQ(got.SortOrder, c.want.SortOrder) << c.args;
    }
}

TEST_F(MemberToolsTest, MembersComeBackWholeWithNullsForWhatNeverHappened) {
    // Deliberately larger than the one member found: the total counts all matches, not the items
    // on this page.
    reader_->total = 31;
    reader_->found = {SampleMember()};
    const json out = Call("search_members", {{"keyword", "1390"}});
    EXPECT_EQ(out["total"], 31);
    ASSERT_EQ(out["items"].size(), 1u);
    const json& m = out["items"][0];
    EXPECT_EQ(m["phone"], "13800001390") << "contacts in full";
    EXPECT_EQ(m["wechatId"], "lin-xiao");
    // SampleMember leaves the recharge time unset, and the key must still be present with a null
    // value.
    EXPECT_TRUE(m["lastRechargeAt"].is_null());
    EXPECT_EQ(m["lastConsumeAt"], "2024-03-01T10:00:00+08:00");
    // The half second and the +08:00 offset both survive the way out.
    EXPECT_EQ(m["createdAt"], "2023-01-02T03:04:05.5+08:00");
    // Compared as a whole object, so an added or missing key fails as well as a wrong value.
    EXPECT_EQ(m["level"], json({{"id", 2},
                                {"name", "金卡"},
                                {"discountBasisPoints", 9500},
                                {"desc", "九五折"},
                                {"memberCount", 0},
                                {"balanceCents", 0}}));

    // Both tools must render a member alike. The ID has to be 12, since the reader copies the
    // asked ID into its answer and the sample from the search has 12.
    EXPECT_EQ(Call("get_member", {{"id", 12}})["member"], m);
    std::lock_guard lock(reader_->mu);
    // One entry only: the search before it did not look up a member by ID.
    EXPECT_EQ(reader_->lookups, std::vector<uint64_t>{12});
}

TEST_F(MemberToolsTest, TheToolsOfOneMemberNeedAnIdAboveZeroBeforeAnyRead) {
    const std::string searchFirst = "会员 ID 必须大于 0；可先用 search_members 按手机号或昵称查得";
    struct Case {
        std::string tool;
        json args;
        std::string message;
    };
    // Two layers refuse here. Missing and negative IDs are caught while the arguments are decoded,
    // and 0 by the tool's handler, whose text points to search_members. In the last row the
    // missing memberId is reported ahead of the id the tool does not know.
    const std::vector<Case> cases = {
        {"get_member", {{"id", 0}}, searchFirst},
        {"get_member", json::object(), "缺少必填参数 id"},
        {"get_member", {{"id", -4}}, "参数 id 不能小于 0"},
        {"get_member_overview", {{"memberId", 0}}, searchFirst},
        {"get_member_overview", {{"id", 3}}, "缺少必填参数 memberId"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(harness_.Refusal(c.tool, c.args), c.message) << c.tool << c.args;
    EXPECT_EQ(reader_->calls, 0);
}

TEST_F(MemberToolsTest, AnOverviewWithoutRecordsSendsEveryListAsAnEmptyArray) {
    const json out = Call("get_member_overview", {{"memberId", 12}});
    EXPECT_EQ(out["member"]["id"], 12);
    // The counts come from the reader as they are: 7 bills are reported although the list of
    // recent bills is empty.
    EXPECT_EQ(out["counts"], json({{"bills", 7}, {"recharges", 2}, {"trades", 9}, {"points", 0}}));
    // A missing key would read as null and fail the comparison, so this covers lists left out as
    // well as null ones.
    for (const char* key : {"timesCards", "recentBills", "recentRecharges", "recentTrades", "recentPoints"}) {
        EXPECT_EQ(out[key], json::array()) << key;
    }
    std::lock_guard lock(reader_->mu);
    EXPECT_EQ(reader_->lookups, std::vector<uint64_t>{12});
}

TEST_F(MemberToolsTest, LevelsAndStatisticsPassThroughWithEmptyListsAsArrays) {
    // The reader has been given nothing yet, so these two calls cover the empty case before the
    // data is set below.
    EXPECT_EQ(Call("list_member_levels", json::object())["levels"], json::array());
    EXPECT_EQ(Call("get_member_stats", json::object())["byLevel"], json::array());

    // The reader answers with what it holds at the time of the call, so the harness need not be
    // started again.
    reader_->levels = {{1, "普通", 10000, "", 4, 900}, {2, "金卡", 9500, "九五折", 0, 0}};
    // Total, new today, new in 30 days, active in 30 days and balance, then the levels. The
    // figures agree with each other: 4 and 3 members make 7, and 900 and 0 cents make 900. Level 0
    // collects members without a level.
    reader_->stats = {7, 1, 3, 2, 900, {{1, "普通", 10000, 4, 900}, {0, "未分配等级", 0, 3, 0}}};
    const json levels = Call("list_member_levels", json::object())["levels"];
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0]["memberCount"], 4);
    EXPECT_EQ(levels[1]["desc"], "九五折");
    const json stats = Call("get_member_stats", json::object());
    // The entries of byLevel carry no description, unlike those of list_member_levels, and the
    // exact comparison holds them to that.
    EXPECT_EQ(stats, json({{"total", 7},
                           {"newToday", 1},
                           {"newLast30Days", 3},
                           {"activeLast30Days", 2},
                           {"totalBalanceCents", 900},
                           {"byLevel",
                            {{{"levelId", 1},
                              {"name", "普通"},
                              {"discountBasisPoints", 10000},
                              {"memberCount", 4},
                              {"balanceCents", 900}},
                             {{"levelId", 0},
                              {"name", "未分配等级"},
                              {"discountBasisPoints", 0},
                              {"memberCount", 3},
                              {"balanceCents", 0}}}}}));
    // A tool without parameters still refuses an unknown one instead of ignoring it.
    EXPECT_EQ(harness_.Refusal("get_member_stats", {{"x", 1}}), "不支持参数 x");
}

TEST_F(MemberToolsTest, PointsRefuseAMissingMemberAnUnknownTypeAndBadDatesInThatOrder) {
    struct Case {
        json args;
        std::string message;
    };
    // The first row breaks both the member and the type rule and must name the member; the third
    // breaks type and date and must name the type. " award" shows that the type is not trimmed,
    // and "2024-1-31" that month and day need two digits.
    const std::vector<Case> cases = {
        {{{"memberId", 0}, {"type", "Award"}}, "会员 ID 必须大于 0"},
        {json::object(), "缺少必填参数 memberId"},
        {{{"memberId", 5}, {"type", "Award"}, {"startDate", "bad"}}, ErrPointTypeUnsupported.Text()},
        {{{"memberId", 5}, {"type", " award"}}, ErrPointTypeUnsupported.Text()},
        {{{"memberId", 5}, {"startDate", "2024-02-30"}}, "开始日期格式不正确，应为 YYYY-MM-DD"},
        {{{"memberId", 5}, {"endDate", "2024-1-31"}}, "结束日期格式不正确，应为 YYYY-MM-DD"},
        {{{"memberId", 5}, {"startDate", "2024-02-01"}, {"endDate", "2024-01-31"}},
         "开始日期不能晚于结束日期"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(harness_.Refusal("list_member_points", c.args), c.message) << c.args;
    }
    // The date rules are checked ahead of the reader as well, so none of these cases may cost a
    // read.
    EXPECT_EQ(reader_->calls, 0);
}

TEST_F(MemberToolsTest, PointsAskForTheTrimmedDaysAndAnswerWithThePageServed) {
    reader_->total = 9;
    // A manual addition without a recharge behind it: -2 plus 5 gives 3, and the empty RechargeID
    // must come out as null.
    PointRecordOutput manual{.ID = 4,
                             .CreatedAt = At("2024-01-31T23:59:59+08:00"),
                             .Type = "manual_add",
                             .Delta = 5,
                             .PointsPre = -2,
                             .PointsPost = 3,
                             .Rule = "",
                             .BaseAmountCents = 0,
                             .Reason = "补录",
                             .RechargeID = std::nullopt};
    reader_->points = {manual};
    // The dates carry blanks and the paging is out of range, so the query recorded below shows
    // what the tool made of them.
    const json out = Call("list_member_points", {{"memberId", 5},
                                                 {"type", "manual_add"},
                                                 {"startDate", " 2024-01-01 "},
                                                 {"endDate", "2024-01-31 "},
                                                 {"page", 0},
                                                 {"pageSize", 80}});
    EXPECT_EQ(out["total"], 9);
    EXPECT_EQ(out["page"], 1);
    // Reported from the corrected query, since the reader's answer has no page size; it must match
    // what the reader was asked for.
    EXPECT_EQ(out["pageSize"], 50);
    ASSERT_EQ(out["items"].size(), 1u);
    EXPECT_TRUE(out["items"][0]["rechargeId"].is_null());
    EXPECT_EQ(out["items"][0]["pointsPre"], -2);
    std::lock_guard lock(reader_->mu);
    ASSERT_EQ(reader_->pointQueries.size(), 1u);
    const RecordQuery& q = reader_->pointQueries[0];
    EXPECT_EQ(q.MemberID, 5u);
    EXPECT_EQ(q.Page, 1);
    EXPECT_EQ(q.PageSize, 50);
    // The points tool offers no status filter, so the query must leave it empty.
    EXPECT_EQ(q.Status, "");
    EXPECT_EQ(q.Type, "manual_add");
    // The blanks around the dates are gone, though the days stay texts and are not turned into
    // points in time.
    EXPECT_EQ(q.StartDate, "2024-01-01");
    EXPECT_EQ(q.EndDate, "2024-01-31");
}

TEST(MemberToolsFailures, AReadFailureReadsAsTheToolsOwnTextAndAMissingMemberPassesWhereOneIsNamed) {
    // The detail stands for something a client must not see; the exact comparison of messages
    // below would fail if it leaked into the answer.
    const Error internal = Error::WithDetail("数据库操作失败", "no such column: secret_internal");
    // A busy database is the exception among read failures: its own text reaches the client,
    // whichever tool was called.
    const Error busy = platform::sql::EngineFailure(platform::sql::ErrBusy, "database is locked");
    struct Case {
        std::string tool;
        json args;
        Error error;
        std::string message;
    };
    // ErrMemberNotFound is tried on the search too, where no member was named, and there it has to
    // read as the search's general failure. Only the tools that take a member's ID pass it
    // through.
    const std::vector<Case> cases = {
        {"search_members", {{"keyword", "a"}}, internal, "查询会员失败，请稍后重试"},
        {"search_members", {{"keyword", "a"}}, ErrMemberNotFound, "查询会员失败，请稍后重试"},
        {"search_members", {{"keyword", "a"}}, busy, "数据库忙，请稍后重试"},
        {"get_member", {{"id", 5}}, internal, "读取会员资料失败，请稍后重试"},
        {"get_member", {{"id", 5}}, ErrMemberNotFound, "会员不存在（可能已被删除）"},
        {"get_member", {{"id", 5}}, busy, "数据库忙，请稍后重试"},
        {"get_member_overview", {{"memberId", 5}}, internal, "读取会员概览失败，请稍后重试"},
        {"get_member_overview", {{"memberId", 5}}, ErrMemberNotFound, "会员不存在（可能已被删除）"},
        {"get_member_overview", {{"memberId", 5}}, busy, "数据库忙，请稍后重试"},
        {"list_member_levels", json::object(), internal, "读取会员等级失败，请稍后重试"},
        {"list_member_points", {{"memberId", 5}}, internal, "读取积分流水失败，请稍后重试"},
        {"list_member_points", {{"memberId", 5}}, ErrMemberNotFound, "会员不存在（可能已被删除）"},
        {"get_member_stats", json::object(), internal, "读取会员统计失败，请稍后重试"},
        {"get_member_stats", json::object(), busy, "数据库忙，请稍后重试"},
    };
    for (const Case& c : cases) {
        // A new reader and probe for each case, so that one error cannot carry over and the count
        // below belongs to a single call.
        auto reader = std::make_shared<MemberReader>();
        reader->failure = c.error;
        testing::ConnectorProbe probe{WithMemberTools()};
        // Put in place before Start, so the probe answers from this reader.
        probe.reader = reader;
        ASSERT_TRUE(probe.Start());
        testing::McpClient client(probe.port, probe.key);
        EXPECT_EQ(client.CallToolError(c.tool, c.args), c.message) << c.tool << " " << c.error.Text();
        // Exactly one read, which also shows that a failed read, even a busy one, is not tried
        // again.
        EXPECT_EQ(reader->calls, 1) << c.tool;
    }
}

TEST(MemberToolsCatalogue, OnlyTheIdsOfOneMemberAreRequired) {
    struct Case {
        Tool tool;
        json required;
    };
    // nullptr means that the schema has no "required" key at all, which is different from an empty
    // array. The search is among these because its demand for at least one condition is checked by
    // the handler and not told by the schema.
    const std::vector<Case> cases = {
        {SearchMembersTool(), nullptr},
        {GetMemberTool(), json::array({"id"})},
        {ListMemberLevelsTool(), nullptr},
        {GetMemberOverviewTool(), json::array({"memberId"})},
        {ListMemberPointsTool(), json::array({"memberId"})},
        {GetMemberStatsTool(), nullptr},
    };
    for (const Case& c : cases) {
        const json input = c.tool.inputSchema;
        // The default json() is null, so a schema without the key compares equal to the nullptr of
        // its case.
        EXPECT_EQ(input.value("required", json()), c.required) << c.tool.name;
    }
}

}  // namespace
}  // namespace tellam::infra::connector
