/*
 * Builds the seven read-only tools that page through bills, recharges, trades and withdrawals.
 * Each one pairs its published texts with a handler that checks the arguments, packs them into a
 * query, runs one list method of the Reader through Toolset::Read and turns the page into the
 * output. The first failing check ends the call, so the order of the checks decides which message
 * a client gets, and nothing is read until they all pass. The three member tools insist on a
 * member; the four shop-wide ones take member 0 as everyone and add a keyword.
 */
#include "infra/connector/ledger_tools.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "infra/connector/args.h"
#include "infra/connector/ledger_records.h"
#include "infra/connector/toolset.h"

namespace tellam::infra::connector {

namespace {

// The texts here are published as the tools' descriptions. They refer to other tools by name in
// plain prose, as this one does to list_bills, so renaming a tool means editing them too.
constexpr std::string_view kListMemberBillsText =
    "读取某会员的消费账单（只读，分页）：项目明细、原价与实付、折扣/减免/抹零、余额与现金支付、用卡抵扣与撤单原因。"
    "可按日期与状态过滤。会员 ID 必填；要查全部会员的账单请用 list_bills。";
constexpr std::string_view kListMemberRechargesText =
    "读取某会员的充值记录（只读，分页）：充值金额、赠送金额、充值前后余额、所用套餐、备注与撤销原因。"
    "可按日期与状态过滤。会员 ID 必填；要查全部会员的充值请用 list_recharges。";
constexpr std::string_view kListMemberTradesText =
    "读取某会员的交易流水（只读，分页）：每笔的余额变动与现金变动、变动前后余额，以及关联账单/开卡信息。"
    "提现也记在这里。可按日期与类型过滤。会员 ID 必填；要查全部会员的流水请用 list_trades。";
constexpr std::string_view kListBillsText =
    "读取消费账单（只读，分页，跨会员）：不传会员 ID 即查全店（含散客账单），可按会员、关键词（会员昵称、手机号或消费项目名）、"
    "日期与状态过滤。返回项目明细、原价与实付、折扣/减免/抹零、余额与现金支付、用卡抵扣、撤单原因，以及会员与结账操作员。"
    "已知会员 ID 时也可用 list_member_bills（两者数据相同，后者必填会员）。";
constexpr std::string_view kListRechargesText =
    "读取充值记录（只读，分页，跨会员）：不传会员 ID 即查全店，可按会员、关键词（会员昵称或手机号）、日期与状态过滤。"
    "返回充值金额、赠送金额、充值前后余额、所用套餐、备注、撤销原因，以及会员、办理与撤销的操作员。";
constexpr std::string_view kListTradesText =
    "读取交易流水（只读，分页，跨会员）：不传会员 ID 即查全店（含散客消费行），可按会员、关键词、日期与交易类型过滤。"
    "每笔给出会员余额变动与商家现金变动、变动前后余额、关联账单或开卡信息。提现也记在这里（独立明细用 list_withdrawals）。";
constexpr std::string_view kListWithdrawalsText =
    "读取提现记录（只读，分页，跨会员）：不传会员 ID 即查全店，可按会员、关键词与日期过滤。"
    "每条含从会员余额扣除的金额、商家实际返还的现金、提现前后余额、备注与操作员。两段金额互相独立、不一定相等。";

// CheckFilter matches these words exactly: "NORMAL" and " normal" are refused, while an omitted
// status arrives empty and passes as no filter. The refusal texts in the header spell out the same
// words, so the two have to change together.
constexpr std::array<std::string_view, 3> kBillStatuses{"normal", "canceled", "refund"};
constexpr std::array<std::string_view, 2> kRechargeStatuses{"normal", "canceled"};
// "card_open" is taken as a filter though nothing here writes it: rows an
// older program stored with it can still be found.
constexpr std::array<std::string_view, 9> kTradeTypes{
    "recharge", "recharge_cancel", "consume", "consume_cancel", "refund", "withdrawal", "card_open",
    "times_card_open", "times_card_consume"};

::tellam::Status CheckMember(uint64_t id) { return id == 0 ? Fail(std::string(kMemberIDZero)) : Ok(); }

// Packs a shop-wide tool's arguments into a query. Nothing here can refuse them, so the keyword
// must already have been through NormalizeKeyword and the dates through ValidateDateRange.
GlobalRecordQuery ShopQuery(uint64_t member, std::string keyword, int64_t page, int64_t pageSize,
                            std::string status, std::string type, std::string_view start, std::string_view end) {
    // Out-of-range paging is corrected, not refused: page 0 or -4 becomes 1, page size 51 or 100
    // becomes 50, and -1 becomes the default 20.
    const Paging p = NormalizePaging(page, pageSize);
    // The fields are filled by position, and status and type are neighbouring strings, so swapping
    // them would still compile. The dates are trimmed here because the range check accepts
    // surrounding spaces but leaves the input unchanged.
    return GlobalRecordQuery{member, std::move(keyword), p.page, p.pageSize, std::move(status), std::move(type),
                             base::TrimSpace(start), base::TrimSpace(end)};
}

// Out comes first so that callers name it alone and the other two are deduced. Taking the page by
// value lets its rows be moved all the way through.
template <class Out, class Page, class Query>
Out Answer(Page page, const Query& q) {
    Out out;
    out.Total = page.Total;
    // Taken from the query, not the request: a client that asked for 51 rows a page is told that
    // 50 was used.
    out.Page = q.Page;
    out.PageSize = q.PageSize;
    out.Items = std::move(page.Items);
    return out;
}

}  // namespace

Tool ListMemberBillsTool() {
    // Static storage lets the handler use the name without capturing it, after this function has
    // returned.
    static constexpr std::string_view name = "list_member_bills";
    return ReadTool<ListMemberBillsInput, MemberBillsOutput>(
        {name, "读取会员消费账单", kListMemberBillsText, kBillsFailure},
        [](Toolset& ts, const base::Context& ctx, const ListMemberBillsInput& in) -> Result<MemberBillsOutput> {
            // The schema's minimum for memberId is 0, so a 0 gets this far and is refused here;
            // negative numbers are stopped by the schema.
            TL_CHECK(CheckMember(in.MemberID));
            TL_CHECK(CheckFilter(in.Status, kBillStatuses, ErrBillStatusUnsupported));
            TL_CHECK(ValidateDateRange(in.StartDate, in.EndDate));
            // The empty string fills the type slot, as bills are filtered by status alone.
            // OneMemberQuery also normalizes the paging and trims the dates, so from here on q
            // holds the values to use, not in.
            const RecordQuery q = OneMemberQuery(in.MemberID, in.Page, in.PageSize, in.Status, "", in.StartDate, in.EndDate);
            // With NotFoundOrRead a missing member is reported as such, while an ordinary database
            // error is replaced by kBillsFailure and its detail stays out of the answer. A busy
            // database keeps its own message.
            auto page = TL_TRY(ts.Read(name, kBillsFailure, Failure::NotFoundOrRead,
                                       [&](Reader& r) { return r.ListMemberBills(ctx, q); }));
            return Answer<MemberBillsOutput>(std::move(page), q);
        });
}

Tool ListMemberRechargesTool() {
    static constexpr std::string_view name = "list_member_recharges";
    return ReadTool<ListMemberRechargesInput, MemberRechargesOutput>(
        {name, "读取会员充值记录", kListMemberRechargesText, kRechargesFailure},
        [](Toolset& ts, const base::Context& ctx, const ListMemberRechargesInput& in) -> Result<MemberRechargesOutput> {
            TL_CHECK(CheckMember(in.MemberID));
            TL_CHECK(CheckFilter(in.Status, kRechargeStatuses, ErrRechargeStatusUnsupported));
            TL_CHECK(ValidateDateRange(in.StartDate, in.EndDate));
            const RecordQuery q = OneMemberQuery(in.MemberID, in.Page, in.PageSize, in.Status, "", in.StartDate, in.EndDate);
            auto page = TL_TRY(ts.Read(name, kRechargesFailure, Failure::NotFoundOrRead,
                                       [&](Reader& r) { return r.ListMemberRecharges(ctx, q); }));
            return Answer<MemberRechargesOutput>(std::move(page), q);
        });
}

Tool ListMemberTradesTool() {
    static constexpr std::string_view name = "list_member_trades";
    return ReadTool<ListMemberTradesInput, MemberTradesOutput>(
        {name, "读取会员交易流水", kListMemberTradesText, kTradesFailure},
        [](Toolset& ts, const base::Context& ctx, const ListMemberTradesInput& in) -> Result<MemberTradesOutput> {
            TL_CHECK(CheckMember(in.MemberID));
            TL_CHECK(CheckFilter(in.Type, kTradeTypes, ErrTradeTypeUnsupported));
            TL_CHECK(ValidateDateRange(in.StartDate, in.EndDate));
            // The reverse of the bills' query: status stays empty and the type carries the filter.
            const RecordQuery q = OneMemberQuery(in.MemberID, in.Page, in.PageSize, "", in.Type, in.StartDate, in.EndDate);
            auto page = TL_TRY(ts.Read(name, kTradesFailure, Failure::NotFoundOrRead,
                                       [&](Reader& r) { return r.ListMemberTrades(ctx, q); }));
            return Answer<MemberTradesOutput>(std::move(page), q);
        });
}

// Shares its output type with list_member_bills, but the member is optional: there is no
// CheckMember, and 0 goes on to the reader to mean the whole shop.
Tool ListBillsTool() {
    static constexpr std::string_view name = "list_bills";
    return ReadTool<ListBillsInput, MemberBillsOutput>(
        {name, "查询消费账单", kListBillsText, kBillsFailure},
        [](Toolset& ts, const base::Context& ctx, const ListBillsInput& in) -> Result<MemberBillsOutput> {
            TL_CHECK(CheckFilter(in.Status, kBillStatuses, ErrBillStatusUnsupported));
            TL_CHECK(ValidateDateRange(in.StartDate, in.EndDate));
            // Trims the keyword and refuses more than 50 characters; spaces alone become an empty
            // keyword, which filters nothing. It runs after the date check, so a request with both
            // faults is told about the dates.
            std::string keyword = TL_TRY(NormalizeKeyword(in.Keyword));
            const GlobalRecordQuery q = ShopQuery(in.MemberID, std::move(keyword), in.Page, in.PageSize, in.Status, "",
                                                  in.StartDate, in.EndDate);
            auto page = TL_TRY(ts.Read(name, kBillsFailure, Failure::NotFoundOrRead,
                                       [&](Reader& r) { return r.ListBills(ctx, q); }));
            return Answer<MemberBillsOutput>(std::move(page), q);
        });
}

Tool ListRechargesTool() {
    static constexpr std::string_view name = "list_recharges";
    return ReadTool<ListRechargesInput, MemberRechargesOutput>(
        {name, "查询充值记录", kListRechargesText, kRechargesFailure},
        [](Toolset& ts, const base::Context& ctx, const ListRechargesInput& in) -> Result<MemberRechargesOutput> {
            TL_CHECK(CheckFilter(in.Status, kRechargeStatuses, ErrRechargeStatusUnsupported));
            TL_CHECK(ValidateDateRange(in.StartDate, in.EndDate));
            std::string keyword = TL_TRY(NormalizeKeyword(in.Keyword));
            const GlobalRecordQuery q = ShopQuery(in.MemberID, std::move(keyword), in.Page, in.PageSize, in.Status, "",
                                                  in.StartDate, in.EndDate);
            auto page = TL_TRY(ts.Read(name, kRechargesFailure, Failure::NotFoundOrRead,
                                       [&](Reader& r) { return r.ListRecharges(ctx, q); }));
            return Answer<MemberRechargesOutput>(std::move(page), q);
        });
}

Tool ListTradesTool() {
    static constexpr std::string_view name = "list_trades";
    return ReadTool<ListTradesInput, MemberTradesOutput>(
        {name, "查询交易流水", kListTradesText, kTradesFailure},
        [](Toolset& ts, const base::Context& ctx, const ListTradesInput& in) -> Result<MemberTradesOutput> {
            TL_CHECK(CheckFilter(in.Type, kTradeTypes, ErrTradeTypeUnsupported));
            TL_CHECK(ValidateDateRange(in.StartDate, in.EndDate));
            std::string keyword = TL_TRY(NormalizeKeyword(in.Keyword));
            const GlobalRecordQuery q = ShopQuery(in.MemberID, std::move(keyword), in.Page, in.PageSize, "", in.Type,
                                                  in.StartDate, in.EndDate);
            auto page = TL_TRY(ts.Read(name, kTradesFailure, Failure::NotFoundOrRead,
                                       [&](Reader& r) { return r.ListTrades(ctx, q); }));
            return Answer<MemberTradesOutput>(std::move(page), q);
        });
}

Tool ListWithdrawalsTool() {
    static constexpr std::string_view name = "list_withdrawals";
    return ReadTool<ListWithdrawalsInput, WithdrawalsOutput>(
        {name, "查询提现记录", kListWithdrawalsText, kWithdrawalsFailure},
        [](Toolset& ts, const base::Context& ctx, const ListWithdrawalsInput& in) -> Result<WithdrawalsOutput> {
            // There is no filter check before this one, because the tool takes neither a status
            // nor a type; the schema already refuses a status argument.
            TL_CHECK(ValidateDateRange(in.StartDate, in.EndDate));
            std::string keyword = TL_TRY(NormalizeKeyword(in.Keyword));
            const GlobalRecordQuery q =
                ShopQuery(in.MemberID, std::move(keyword), in.Page, in.PageSize, "", "", in.StartDate, in.EndDate);
            auto page = TL_TRY(ts.Read(name, kWithdrawalsFailure, Failure::NotFoundOrRead,
                                       [&](Reader& r) { return r.ListWithdrawals(ctx, q); }));
            return Answer<WithdrawalsOutput>(std::move(page), q);
        });
}

}  // namespace tellam::infra::connector
