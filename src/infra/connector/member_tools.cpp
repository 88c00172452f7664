/*
 * Builds the read-only member tools, each pairing a fixed set of texts with a handler that runs
 * when a client calls it. A handler that takes arguments checks them first, so a refused call
 * never reaches the reader, and then asks its question through Toolset::Read. TL_TRY and TL_CHECK
 * leave at the first failure and hand it back as the answer. The Failure value passed to Read
 * settles whether a member that does not exist is reported as such or folded into the tool's own
 * failure text. The handlers share no state between calls.
 */
#include "infra/connector/member_tools.h"

#include <array>
#include <string>

#include "base/text.h"
#include "infra/connector/args.h"
#include "infra/connector/ledger_records.h"
#include "infra/connector/toolset.h"

namespace tellam::infra::connector {

namespace {

// ErrMemberSortField spells out these same names by hand, so a field added here must be added to
// that text too.
constexpr std::array<std::string_view, 4> kMemberSortFields = {"createdAt", "lastConsumeAt", "lastRechargeAt",
                                                               "balance"};
// ErrMemberSortOrder repeats these two for the client and has to stay in step.
constexpr std::array<std::string_view, 2> kMemberSortOrders = {"desc", "asc"};
// Also listed in ErrPointTypeUnsupported, which has to name the same types.
constexpr std::array<std::string_view, 4> kPointTypes = {"award", "award_revoke", "deduct", "manual_add"};

// The search's rules in their order; the first broken one is the answer.
// Sort field and direction are trimmed but compared exactly, so "Balance"
// is refused here, before anything is read.
Result<MemberQuery> CheckMemberSearch(const SearchMembersInput& in) {
    MemberQuery q;
    // A keyword of blanks comes back empty and so does not count as a condition in the unbounded
    // check below.
    q.Keyword = TL_TRY(NormalizeKeyword(in.Keyword));
    // 0 passes here because it stands for no month filter, although the refusal speaks of 1 to 12.
    if (in.BirthdayMonth < 0 || in.BirthdayMonth > 12) return Fail(ErrBirthdayMonthRange);
    if (in.BalanceMinCents < 0 || in.BalanceMaxCents < 0) return Fail(ErrBalanceNegative);
    // A bound of 0 is no bound, so only two real bounds can be reversed.
    if (in.BalanceMinCents > 0 && in.BalanceMaxCents > 0 && in.BalanceMaxCents < in.BalanceMinCents) {
        // A minimum of 50000 with a maximum of 10000 ends here; 100 with 100 passes and asks for
        // exactly that balance.
        return Fail(ErrBalanceBoundsReversed);
    }
    q.SortBy = base::TrimSpace(in.SortBy);
    // An empty field passes, so leaving the sort out is allowed and the query carries an empty
    // SortBy.
    TL_CHECK(CheckFilter(q.SortBy, kMemberSortFields, ErrMemberSortField));
    q.SortOrder = base::TrimSpace(in.SortOrder);
    TL_CHECK(CheckFilter(q.SortOrder, kMemberSortOrders, ErrMemberSortOrder));
    // Parsed ahead of the unbounded check, which needs to know whether a date was really given.
    q.LastConsumeBefore = TL_TRY(ParseDate(in.LastConsumeBefore, kLastConsumeBeforeLabel));
    // The connector answers questions about some members; it is no way to
    // carry the whole member list off.
    if (q.Keyword.empty() && in.LevelID == 0 && !q.LastConsumeBefore && in.BirthdayMonth == 0 &&
        in.BalanceMinCents == 0 && in.BalanceMaxCents == 0) {
        // Paging and sorting narrow nothing, so page 2 sorted by balance with no other condition
        // is still refused.
        return Fail(ErrMemberSearchUnbounded);
    }
    // Out-of-range paging is corrected rather than refused: page 0 becomes 1, a size of 80 becomes
    // 50 and a size of -5 becomes 20.
    const Paging p = NormalizePaging(in.Page, in.PageSize);
    q.Page = p.page;
    q.PageSize = p.pageSize;
    q.LevelID = in.LevelID;
    q.BirthdayMonth = in.BirthdayMonth;
    q.BalanceMin = in.BalanceMinCents;
    q.BalanceMax = in.BalanceMaxCents;
    return q;
}

// The name serves both for the client's call and for Toolset::Read; the last text is what the
// client gets when the read fails.
constexpr ToolText kSearchMembers{"search_members", "搜索会员",
                                  "搜索会员（只读）。关键词支持会员号（#"
                                  "12）、完整手机号、手机号后四位、昵称或拼音首字母；也可只用筛选条件（等级、"
                                  "最后消费日期、生日月份、余额区间）查找，并可按建档时间、最后消费、最后充值"
                                  "或余额排序。返回分页会员摘要。",
                                  "查询会员失败，请稍后重试"};

constexpr ToolText kGetMember{
    "get_member", "读取会员资料",
    "按会员 ID 读取完整会员资料（只读）。通常先用 search_members 按手机号或昵称查得会员 ID。",
    "读取会员资料失败，请稍后重试"};

constexpr ToolText kListMemberLevels{
    "list_member_levels", "读取会员等级",
    "读取全部会员等级（只读），按档位从低到高返回名称、折扣、说明，以及各等级的会员人数与余额合计。",
    "读取会员等级失败，请稍后重试"};

constexpr ToolText kGetMemberStats{"get_member_stats", "读取会员与等级统计",
                                   "读取会员与等级统计（只读）：在册会员总数、今日与最近 30 天新增、最近 30 "
                                   "天有消费的会员数、余额合计，以及各等级的"
                                   "会员数与余额。",
                                   "读取会员统计失败，请稍后重试"};

// The ledger query of one member. The type is compared as sent: a client
// that writes "Award" learns the names instead of reading every type.
Result<RecordQuery> CheckMemberPoints(const ListMemberPointsInput& in) {
    // Answers with a shorter text than ErrMemberIDRequired, without the hint to look the ID up
    // through search_members.
    if (in.MemberID == 0) return Fail(std::string(kMemberIDZero));
    // Unlike the sort fields of the search, the type is not trimmed, so " award" is refused; an
    // empty type means no filter.
    TL_CHECK(CheckFilter(in.Type, kPointTypes, ErrPointTypeUnsupported));
    TL_CHECK(ValidateDateRange(in.StartDate, in.EndDate));
    // The empty argument is the status, which this query leaves unfiltered. The dates are trimmed
    // and the paging corrected in this call, so q holds the values really used.
    return OneMemberQuery(in.MemberID, in.Page, in.PageSize, "", in.Type, in.StartDate, in.EndDate);
}

constexpr ToolText kGetMemberOverview{
    "get_member_overview", "读取会员概览",
    "读取某会员的整体情况（只读）：档案与资产、名下的计次卡、各类流水总条数，以及最近 5 "
    "条消费账单/充值/交易/积分流水。适合先回答「这个人现在什么情况」；需要翻历史时再调用对应的明细工具。",
    "读取会员概览失败，请稍后重试"};

constexpr ToolText kListMemberPoints{"list_member_points", "读取会员积分流水",
                                     "读取某会员的积分流水（只读，分页）：发放、撤销发放、手动添加与扣除，含"
                                     "变动前后积分、原因与关联充值。可按日期与类型"
                                     "过滤。",
                                     "读取积分流水失败，请稍后重试"};

}  // namespace

Tool SearchMembersTool() {
    return ReadTool<SearchMembersInput, SearchMembersOutput>(
        kSearchMembers,
        [](Toolset& ts, const base::Context& ctx,
           const SearchMembersInput& in) -> Result<SearchMembersOutput> {
            const MemberQuery q = TL_TRY(CheckMemberSearch(in));
            // No single member is named here, so even a not-found error from the reader reads as
            // the search's general failure text.
            MemberPage page = TL_TRY(ts.Read(kSearchMembers.name, kSearchMembers.failure, Failure::Read,
                                             [&](Reader& r) { return r.SearchMembers(ctx, q); }));
            return SearchMembersOutput{page.Total, page.Page, page.PageSize, std::move(page.Items)};
        });
}

Tool GetMemberTool() {
    return ReadTool<GetMemberInput, GetMemberOutput>(
        kGetMember,
        [](Toolset& ts, const base::Context& ctx, const GetMemberInput& in) -> Result<GetMemberOutput> {
            // A missing or negative ID is refused while the arguments are decoded, which leaves 0
            // to be caught here.
            if (in.ID == 0) return Fail(ErrMemberIDRequired);
            // NotFoundOrRead lets the member-not-found error through in its own words; other
            // internal errors become kGetMember.failure.
            MemberOutput m = TL_TRY(ts.Read(kGetMember.name, kGetMember.failure, Failure::NotFoundOrRead,
                                            [&](Reader& r) { return r.GetMember(ctx, in.ID); }));
            return GetMemberOutput{std::move(m)};
        });
}

Tool GetMemberOverviewTool() {
    return ReadTool<GetMemberOverviewInput, MemberOverviewOutput>(
        kGetMemberOverview,
        [](Toolset& ts, const base::Context& ctx,
           const GetMemberOverviewInput& in) -> Result<MemberOverviewOutput> {
            if (in.MemberID == 0) return Fail(ErrMemberIDRequired);
            // The reader's overview already has the shape of the tool's output, so the result goes
            // back without unwrapping.
            return ts.Read(kGetMemberOverview.name, kGetMemberOverview.failure, Failure::NotFoundOrRead,
                           [&](Reader& r) { return r.GetMemberOverview(ctx, in.MemberID); });
        });
}

Tool ListMemberLevelsTool() {
    return ReadTool<ListMemberLevelsInput, ListMemberLevelsOutput>(
        kListMemberLevels,
        [](Toolset& ts, const base::Context& ctx,
           const ListMemberLevelsInput&) -> Result<ListMemberLevelsOutput> {
            auto levels = TL_TRY(ts.Read(kListMemberLevels.name, kListMemberLevels.failure, Failure::Read,
                                         [&](Reader& r) { return r.ListMemberLevels(ctx); }));
            // The list is wrapped so that the answer is an object with a "levels" key.
            return ListMemberLevelsOutput{std::move(levels)};
        });
}

Tool GetMemberStatsTool() {
    return ReadTool<GetMemberStatsInput, MemberStatsOutput>(
        kGetMemberStats,
        [](Toolset& ts, const base::Context& ctx, const GetMemberStatsInput&) -> Result<MemberStatsOutput> {
            return ts.Read(kGetMemberStats.name, kGetMemberStats.failure, Failure::Read,
                           [&](Reader& r) { return r.GetMemberStats(ctx); });
        });
}

Tool ListMemberPointsTool() {
    return ReadTool<ListMemberPointsInput, MemberPointsOutput>(
        kListMemberPoints,
        [](Toolset& ts, const base::Context& ctx,
           const ListMemberPointsInput& in) -> Result<MemberPointsOutput> {
            const RecordQuery q = TL_TRY(CheckMemberPoints(in));
            PointPage page =
                TL_TRY(ts.Read(kListMemberPoints.name, kListMemberPoints.failure, Failure::NotFoundOrRead,
                               [&](Reader& r) { return r.ListMemberPoints(ctx, q); }));
            // Page and size are taken from the checked query, so a client that asked for page 0
            // with size 80 is told 1 and 50.
            return MemberPointsOutput{page.Total, q.Page, q.PageSize, std::move(page.Items)};
        });
}

}  // namespace tellam::infra::connector
