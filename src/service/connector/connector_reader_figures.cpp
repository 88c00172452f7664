// The business figures of the connector: the store profile and the business
// summary service's figures, copied into the tools' answers. Every figure is
// copied as the summary gives it; none is added to another here.

#include <utility>
#include <vector>

#include "model/member.h"
#include "service/connector/connector_reader.h"
#include "service/report/business_summary_service.h"
#include "service/store/store_service.h"

namespace tellam::service {

namespace connector = infra::connector;

namespace {

// Keeps the summary's rows in their order, one output row for each, with the type turned into
// plain text. An empty list stays empty.
std::vector<connector::TradeActionSumOutput> CashByActionOf(const BusinessSummary& s) {
    std::vector<connector::TradeActionSumOutput> rows;
    rows.reserve(s.CashByAction.size());
    for (const auto& r : s.CashByAction) rows.push_back({r.Type.str(), r.CashDelta, r.Count});
    return rows;
}

// One row for each pair of type and channel, in the summary's order. Rows are not merged: if one
// type came with both an empty channel and a stored cash channel, the answer would hold two cash
// rows for it.
std::vector<connector::TradeActionChannelSumOutput> CashByChannelOf(const BusinessSummary& s) {
    std::vector<connector::TradeActionChannelSumOutput> rows;
    rows.reserve(s.CashByChannel.size());
    for (const auto& r : s.CashByChannel) {
        // A trade stored without a channel was paid in cash.
        std::string channel = r.PayChannel.str().empty() ? std::string(model::PayChannel::kCash) : r.PayChannel.str();
        // The braces fill the row by position. The sum and the count are both numbers, so a swap
        // could still compile; keep this order in step with the output struct.
        rows.push_back({r.Type.str(), std::move(channel), r.CashDelta, r.Cnt});
    }
    return rows;
}

// The figures the shop's summary and a member's share alike.
template <class Out>
void CopySharedFigures(const BusinessSummary& s, Out& o) {
    // Copies by field name, so the template fits any output type that has these fields. A figure
    // added here must exist in both the shop's and the member's output.
    o.StartDate = s.StartDate;
    o.EndDate = s.EndDate;
    o.CashByAction = CashByActionOf(s);
    o.CashByChannel = CashByChannelOf(s);
    o.CashIncomeCents = s.CashIncomeCents;
    o.CashExpenseCents = s.CashExpenseCents;
    o.CashNetCents = s.CashNetCents;
    o.BillCount = s.BillCount;
    o.CardBillCount = s.CardBillCount;
    o.ConsumeAmountCents = s.ConsumeAmountCents;
    o.CashPayCents = s.CashPayCents;
    o.BalancePayCents = s.BalancePayCents;
    o.CardDeductCents = s.CardDeductCents;
    o.GiftDeductCents = s.GiftDeductCents;
    o.CanceledBillCount = s.CanceledBillCount;
    o.CanceledBillAmountCents = s.CanceledBillAmountCents;
    o.RefundBillCount = s.RefundBillCount;
    o.RefundAmountCents = s.RefundAmountCents;
    o.RechargeCount = s.RechargeCount;
    o.RechargeAmountCents = s.RechargeAmountCents;
    o.GiftAmountCents = s.GiftAmountCents;
    o.CanceledRechargeCount = s.CanceledRechargeCount;
    o.CanceledRechargeAmountCents = s.CanceledRechargeAmountCents;
    o.WithdrawalCount = s.WithdrawalCount;
    o.WithdrawalDeductCents = s.WithdrawalDeductCents;
    o.WithdrawalCashCents = s.WithdrawalCashCents;
}

// Adds to the shared figures the three that only the shop's answer gets here: the cash of each
// day, the bills paid from the balance and the new members.
connector::BusinessSummaryOutput toConnectorBusinessSummary(const BusinessSummary& s) {
    connector::BusinessSummaryOutput o;
    CopySharedFigures(s, o);
    o.DailyCash.reserve(s.DailyCash.size());
    for (const auto& d : s.DailyCash) o.DailyCash.push_back({d.Day, d.CashDelta});
    o.BalancePayBills = s.BalancePayBills;
    o.NewMembers = s.NewMembers;
    return o;
}

// The member's figures; the member's own fields are the caller's.
connector::MemberPeriodSummaryOutput toConnectorMemberPeriodSummary(const BusinessSummary& s) {
    connector::MemberPeriodSummaryOutput o;
    CopySharedFigures(s, o);
    return o;
}

}  // namespace

// The service's own not-found error becomes the connector's, which callers of the reader test for;
// any other error passes through unchanged.
Result<connector::StoreOutput> ConnectorReader::GetStore(const base::Context&) {
    auto store = s_.store->Get();
    if (!store) {
        if (store.error().Is(ErrStoreNotFound)) return Fail(connector::ErrStoreNotFound);
        return Fail(std::move(store).error());
    }
    return connector::StoreOutput{store->Name, store->Address, store->Phone, store->Remark};
}

// Both days belong to the window: 12 to 14 June gives three daily rows. A failure of the service
// is returned as it is.
Result<connector::BusinessSummaryOutput> ConnectorReader::GetBusinessSummary(const base::Context&, Day first,
                                                                             Day last) {
    return toConnectorBusinessSummary(TL_TRY(s_.summary->Summary({first, last})));
}

// The limit goes to the service as given; nothing here bounds it or sorts the rows again.
Result<std::vector<connector::ItemSalesRowOutput>> ConnectorReader::GetItemSalesStats(const base::Context&, Day first,
                                                                                      Day last, int64_t limit) {
    auto rows = TL_TRY(s_.summary->ItemSales({first, last}, limit));
    std::vector<connector::ItemSalesRowOutput> out;
    out.reserve(rows.size());
    // The rows are a local copy, so each name can be moved out. The figures beside it are filled
    // by position.
    for (auto& r : rows) out.push_back({std::move(r.ItemName), r.Quantity, r.Amount, r.BillCount, r.MemberCount});
    return out;
}

Result<connector::MemberPeriodSummaryOutput> ConnectorReader::GetMemberPeriodSummary(const base::Context&,
                                                                                     uint64_t memberID, Day first,
                                                                                     Day last) {
    // Looked up before any figure is read, so that id 0, an unknown id or a deleted member ends in
    // the connector's member-not-found error instead of a summary full of zeros.
    const model::Member member = TL_TRY(liveMember(memberID));
    auto out = toConnectorMemberPeriodSummary(TL_TRY(s_.summary->MemberSummary(member.ID, {first, last})));
    out.MemberID = member.ID;
    out.MemberNickname = member.Nickname;
    out.MemberPhone = member.Phone;
    return out;
}

}  // namespace tellam::service
