/*
 * Builds four read-only tools, each from a block of texts and a function that runs on every call.
 * The function checks its arguments where there is something to check, makes one reader call
 * through Toolset::Read, and wraps the rows in the output record. A refused argument returns
 * before the reader is reached. The tools keep no state between calls.
 */
#include "infra/connector/catalogue_tools.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "base/text.h"
#include "infra/connector/args.h"
#include "infra/connector/catalogue_records.h"
#include "infra/connector/toolset.h"

namespace tellam::infra::connector {

namespace {

// These are the values clients send. They are also spelled out in the descriptions of
// ListTimedServicesInput, so a change here has to be made there too.
constexpr std::array<std::string_view, 3> kServiceStatuses = {"running", "paused", "ended"};
constexpr std::array<std::string_view, 2> kSettleStatuses = {"unsettled", "settled"};

// Empty, or one of `values` exactly as sent (no trimming, no case folding).
template <std::size_t N>
bool EmptyOrOneOf(const std::string& v, const std::array<std::string_view, N>& values) {
    // An empty value passes because it means "no filter".
    return v.empty() || std::find(values.begin(), values.end(), v) != values.end();
}

}  // namespace

Tool ListConsumeItemsTool() {
    // Static because the function below uses it without a capture and runs long after this factory
    // has returned.
    static constexpr ToolText text{
        "list_consume_items", "读取消费项目与价格",
        "读取全部消费项目及其价格（只读）：项目名称、散客价、会员价、是否启用、排序与备注。回答「洗剪吹多少钱」「有哪些项目」"
        "时用本工具，不要从历史账单里推断当前价格。",
        "读取消费项目失败，请稍后重试"};
    return ReadTool<ListConsumeItemsInput, ConsumeItemsOutput>(
        text, [](Toolset& ts, const base::Context& ctx, const ListConsumeItemsInput& in) -> Result<ConsumeItemsOutput> {
            ConsumeItemsOutput out;
            // When the read fails, TL_TRY returns the error from here and `out` is never sent half
            // filled.
            out.Items = TL_TRY(ts.Read(text.name, text.failure, Failure::Read,
                                       [&](Reader& r) { return r.ListConsumeItems(ctx, in.EnabledOnly); }));
            return out;
        });
}

Tool ListRechargePacksTool() {
    static constexpr ToolText text{
        "list_recharge_packs", "读取充值套餐",
        "读取全部充值套餐（只读）：套餐名称、充值金额、赠送金额、是否启用。回答「有哪些充值套餐」「充 500 送多少」"
        "「哪个套餐更划算」时用本工具。",
        "读取充值套餐失败，请稍后重试"};
    return ReadTool<ListRechargePacksInput, RechargePacksOutput>(
        text, [](Toolset& ts, const base::Context& ctx, const ListRechargePacksInput& in) -> Result<RechargePacksOutput> {
            RechargePacksOutput out;
            // The flag goes to the reader as it is; no row is filtered or sorted on this side.
            out.Items = TL_TRY(ts.Read(text.name, text.failure, Failure::Read,
                                       [&](Reader& r) { return r.ListRechargePacks(ctx, in.EnabledOnly); }));
            return out;
        });
}

Tool ListTimedServiceTablesTool() {
    static constexpr ToolText text{
        "list_timed_service_tables", "读取计时服务桌台",
        "读取计时服务桌台（只读）：桌台名称、排序，以及当前是否被占用与占用它的服务 ID。「还有没有空台」用本工具。",
        "读取桌台失败，请稍后重试"};
    return ReadTool<ListTimedServiceTablesInput, TimedServiceTablesOutput>(
        text, [](Toolset& ts, const base::Context& ctx,
                 const ListTimedServiceTablesInput& in) -> Result<TimedServiceTablesOutput> {
            TimedServiceTableQuery q;
            // A keyword that cannot be accepted ends the call here, before any read.
            q.Keyword = TL_TRY(NormalizeKeyword(in.Keyword));
            // Unlike the other lists, no page size means every table: a shop
            // has a few dozen at most, and "is a table free" needs them all.
            const Paging p = NormalizeWholeOrPage(in.Page, in.PageSize);
            q.Page = p.page;
            q.PageSize = p.pageSize;
            auto page = TL_TRY(ts.Read(text.name, text.failure, Failure::Read,
                                       [&](Reader& r) { return r.ListTimedServiceTables(ctx, q); }));
            return TimedServiceTablesOutput{page.Total, std::move(page.Items)};
        });
}

Tool ListTimedServicesTool() {
    static constexpr ToolText text{
        "list_timed_services", "查询计时服务",
        "读取计时服务会话（只读，分页）：服务名称、会员与桌台、状态（进行中/暂停/已结束）、结算状态、已计费秒数、当前费用"
        "（进行中按此刻时长实时计价）或结束时的冻结金额、计费参数。可按会员、桌台、状态、结算状态、关键词与开始日期过滤。",
        "读取计时服务失败，请稍后重试"};
    return ReadTool<ListTimedServicesInput, TimedServicesOutput>(
        text, [](Toolset& ts, const base::Context& ctx, const ListTimedServicesInput& in) -> Result<TimedServicesOutput> {
            // The order of the checks decides which error a client sees: with a bad status and a
            // bad date, it is told about the status only.
            if (!EmptyOrOneOf(in.Status, kServiceStatuses)) return Fail(ErrTimedStatusUnsupported);
            if (!EmptyOrOneOf(in.SettleStatus, kSettleStatuses)) return Fail(ErrTimedSettleStatusUnsupported);
            // Checks the dates as sent; the trimmed copies for the reader are made further down.
            TL_CHECK(ValidateDateRange(in.StartDate, in.EndDate));
            TimedServiceListQuery q;
            q.Keyword = TL_TRY(NormalizeKeyword(in.Keyword));
            q.MemberID = in.MemberID;
            q.TableID = in.TableID;
            q.Status = in.Status;
            q.SettleStatus = in.SettleStatus;
            // Trimmed so that blanks around a date do not reach the reader; an omitted date stays
            // empty and sets no bound.
            q.StartDate = base::TrimSpace(in.StartDate);
            q.EndDate = base::TrimSpace(in.EndDate);
            // Here a missing page size takes the default, so this list is always paged, unlike the
            // tables above.
            const Paging p = NormalizePaging(in.Page, in.PageSize);
            q.Page = p.page;
            q.PageSize = p.pageSize;
            // The other three tools pass Failure::Read. This one passes NotFoundOrRead, and it is
            // also the one whose query can name a member or a table.
            auto page = TL_TRY(ts.Read(text.name, text.failure, Failure::NotFoundOrRead,
                                       [&](Reader& r) { return r.ListTimedServices(ctx, q); }));
            // Reports the paging from `p`, not from `in`, so the client learns which page it
            // really got.
            return TimedServicesOutput{page.Total, p.page, p.pageSize, std::move(page.Items)};
        });
}

}  // namespace tellam::infra::connector
