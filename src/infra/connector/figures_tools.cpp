/*
 * Builds four read-only tools, each pairing a fixed text block with a handler that ReadTool wraps.
 * A handler refuses bad arguments first, then goes to the Reader through ts.Read, which also gets
 * the tool's failure text and a Failure mode. The three summary tools resolve their dates against
 * ts.Clock() with ResolveSummaryRange, so they share the same defaults and refusals. Nothing is
 * kept between calls.
 */
#include "infra/connector/figures_tools.h"

#include <string>
#include <utility>

#include "base/time_text.h"
#include "infra/connector/args.h"
#include "infra/connector/figures_records.h"
#include "infra/connector/toolset.h"
#include "tellam/build_info.h"

namespace tellam::infra::connector {

namespace {

constexpr int64_t kDefaultItemLimit = 20;
// ErrItemLimitTooLarge spells out 50 in its text, so the two must change together.
constexpr int64_t kMaxItemLimit = 50;

// "YYYY-MM-DD" of a local midnight.
std::string DayText(TimePoint day) { return base::FormatTimeText(day, base::TimeFraction::None).substr(0, 10); }

}  // namespace

Tool GetSystemInfoTool() {
    // Static storage lets the handler name the text without capturing it, and keeps it alive after
    // this function returns.
    static constexpr ToolText text{
        "get_system_info", "读取系统与门店信息",
        "读取本机系统信息与门店档案（只读），分两部分：app 为软件名称、版本号与运行平台；store 为门店名称、地址、"
        "联系电话与简介/备注。回答「店叫什么」「店在哪里」「店里电话是多少」「现在用的是哪个版本」时用本工具；"
        "不要从会员或账单数据里推断门店信息，也不要猜测版本号。",
        "读取系统信息失败，请稍后重试"};
    return ReadTool<GetSystemInfoInput, SystemInfoOutput>(
        text, [](Toolset& ts, const base::Context& ctx, const GetSystemInfoInput&) -> Result<SystemInfoOutput> {
            SystemInfoOutput out;
            // NotFoundOrRead lets ErrStoreNotFound reach the client in its own words; with Read it
            // would become the general failure text.
            out.Store = TL_TRY(ts.Read(text.name, text.failure, Failure::NotFoundOrRead,
                                       [&](Reader& r) { return r.GetStore(ctx); }));
            out.App = {std::string(kAppName), build::kVersion, std::string(kAppPlatform), false};
            return out;
        });
}

Tool GetBusinessSummaryTool() {
    static constexpr ToolText text{
        "get_business_summary", "读取经营汇总",
        "读取指定区间的经营汇总（只读）：商家现金收入/支出按交易类型分项与每日净额、账单笔数与消费额（现金/余额/用卡抵扣"
        "拆分）、撤单与退款、充值额与赠送、提现笔数与金额、新增会员数。回答「今天/本周/上个月做了多少营业额」首选本工具。"
        "注意两套口径不要相加：现金口径按交易台账（充值当天计收入，消费时余额抵扣不重复计），消费额是账单实付加用卡抵扣的"
        "业务发生额。",
        "读取经营汇总失败，请稍后重试"};
    return ReadTool<GetBusinessSummaryInput, BusinessSummaryOutput>(
        text, [](Toolset& ts, const base::Context& ctx, const GetBusinessSummaryInput& in) -> Result<BusinessSummaryOutput> {
            // Resolved before the read, so a bad range is refused even when no reader is
            // installed.
            const DayRange days = TL_TRY(ResolveSummaryRange(in.StartDate, in.EndDate, ts.Clock()));
            return ts.Read(text.name, text.failure, Failure::Read,
                           [&](Reader& r) { return r.GetBusinessSummary(ctx, days.first, days.last); });
        });
}

Tool GetItemSalesStatsTool() {
    static constexpr ToolText text{
        "get_item_sales_stats", "读取项目销售排行",
        "读取指定区间的项目销售排行（只读）：按账单项名称聚合售出数量、原价金额、涉及账单数与会员数，金额降序取前 N 名。"
        "适合回答「什么项目卖得最好」。只统计正常账单，金额为原价口径（不做折扣分摊）。",
        "读取项目销售排行失败，请稍后重试"};
    return ReadTool<GetItemSalesStatsInput, ItemSalesStatsOutput>(
        text, [](Toolset& ts, const base::Context& ctx, const GetItemSalesStatsInput& in) -> Result<ItemSalesStatsOutput> {
            const DayRange days = TL_TRY(ResolveSummaryRange(in.StartDate, in.EndDate, ts.Clock()));
            // Too many rows is refused rather than cut: the client asked for
            // a ranking it would not get.
            const int64_t limit = in.Limit <= 0 ? kDefaultItemLimit : in.Limit;
            // Zero and negatives have already become 20 here: -3 asks for 20 rows, 50 passes, 51
            // is refused before the reader is called.
            if (limit > kMaxItemLimit) return Fail(ErrItemLimitTooLarge);
            ItemSalesStatsOutput out;
            // The reader returns bare rows, so the resolved days are added here and the client
            // sees which window its defaults led to.
            out.StartDate = DayText(days.first);
            out.EndDate = DayText(days.last);
            out.Items = TL_TRY(ts.Read(text.name, text.failure, Failure::Read, [&](Reader& r) {
                return r.GetItemSalesStats(ctx, days.first, days.last, limit);
            }));
            return out;
        });
}

Tool GetMemberPeriodSummaryTool() {
    static constexpr ToolText text{
        "get_member_period_summary", "读取会员区间汇总",
        "读取某会员在指定区间内的资金汇总（只读）：消费额与笔数（现金/余额/用卡抵扣拆分）、充值额与赠送、提现、撤单与退款、"
        "以及按交易类型的现金变动。口径与 get_business_summary 一致，只是限定到一名会员。回答「他上个月消费了多少」首选"
        "本工具。",
        "读取会员区间汇总失败，请稍后重试"};
    return ReadTool<GetMemberPeriodSummaryInput, MemberPeriodSummaryOutput>(
        text, [](Toolset& ts, const base::Context& ctx,
                 const GetMemberPeriodSummaryInput& in) -> Result<MemberPeriodSummaryOutput> {
            // Checked ahead of the dates, so id 0 with a malformed date is answered with the
            // member error.
            if (in.MemberID == 0) return Fail(ErrMemberIDRequired);
            const DayRange days = TL_TRY(ResolveSummaryRange(in.StartDate, in.EndDate, ts.Clock()));
            return ts.Read(text.name, text.failure, Failure::NotFoundOrRead, [&](Reader& r) {
                return r.GetMemberPeriodSummary(ctx, in.MemberID, days.first, days.last);
            });
        });
}

}  // namespace tellam::infra::connector
