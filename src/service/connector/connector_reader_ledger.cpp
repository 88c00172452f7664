// The ledger queries of the connector: bills, recharges, trades and
// withdrawals through their list services, and the converters of their rows.
#include <string>
#include <utility>

#include "infra/connector/args.h"
#include "model/times_card_rules.h"
#include "service/bill/bill_service.h"
#include "service/connector/connector_reader.h"
#include "service/recharge/recharge_service.h"
#include "service/trade/trade_service.h"
#include "service/withdrawal/withdrawal_service.h"

namespace tellam::service {

namespace connector = infra::connector;

namespace {

// An account as the answers name it: its nickname, else its user name;
// empty for an account that is not loaded (id 0).
template <class Account>
std::string OperatorName(const Account& a) {
    if (a.ID == 0) return {};
    // For example, an account with the user name cashier2 and no nickname is shown as cashier2.
    return a.Nickname.empty() ? a.Username : a.Nickname;
}

// A channel stored empty was cash.
std::string ChannelText(const model::PayChannel& c) { return c.Normalize().str(); }

// Turns a member's query into the shop-wide form, so both kinds of list share one path below. The
// empty string is the keyword, which a member's query does not have. The fields are filled by
// position: keep the order in step with GlobalRecordQuery.
connector::GlobalRecordQuery OfMember(const connector::RecordQuery& q) {
    return {q.MemberID, "", q.Page, q.PageSize, q.Status, q.Type, q.StartDate, q.EndDate};
}

// The tools have normalised the paging already; the reader holds to the
// same bounds for any other caller.
connector::Paging PagingOf(const connector::GlobalRecordQuery& q) {
    // For example, page -1 with size 0 becomes the first page of 20.
    return connector::NormalizePaging(q.Page, q.PageSize);
}

// The paging, member, keyword and dates every shop-wide list takes alike;
// the status or type is the caller's, each list naming its own.
template <class Request>
Request ShopListRequest(const connector::GlobalRecordQuery& q) {
    // The bounded paging is used, never the raw numbers of the query. Request must have these six
    // fields under the same names.
    const connector::Paging p = PagingOf(q);
    Request rq;
    rq.Page = p.page;
    rq.PageSize = p.pageSize;
    rq.MemberID = q.MemberID;
    rq.Keyword = q.Keyword;
    rq.StartDate = q.StartDate;
    rq.EndDate = q.EndDate;
    return rq;
}

}  // namespace

// The member's name and phone come from the loaded relation, the id from the bill itself. A
// walk-in bill therefore has id 0 and empty texts.
connector::BillOutput ToConnectorBill(const BillResponse& b) {
    connector::BillOutput o;
    o.ID = b.ID;
    o.CreatedAt = b.CreatedAt;
    o.MemberID = b.MemberID;
    o.MemberNickname = b.Member.Nickname;
    o.MemberPhone = b.Member.Phone;
    o.AdminName = OperatorName(b.Admin);
    o.Status = b.Status.str();
    o.TotalAmountCents = b.TotalAmount;
    o.PaidAmountCents = b.PaidAmount;
    o.DiscountRateBasisPoints = b.DiscountRate;
    o.DiscountAmtCents = b.DiscountAmt;
    o.ReductionAmtCents = b.ReductionAmt;
    o.RoundingAmtCents = b.RoundingAmt;
    // The balance's share is what remains of the paid amount after the cash: 3000 paid with 0 cash
    // gives 3000, and 5000 paid with 5000 cash gives 0. A card deduction is not in the paid
    // amount, so it does not disturb this.
    o.BalancePayCents = b.PaidAmount - b.CashPay;
    o.CashPayCents = b.CashPay;
    o.PayChannel = ChannelText(b.PayChannel);
    o.CardDeductAmtCents = b.CardDeductAmt;
    // Keeps only the name part of the stored description, without the terms and dates that follow
    // it. A bill without a card gives an empty name.
    o.TimesCardName = model::TimesCardNameFromDesc(b.TimesCardID, b.TimesCardDesc);
    o.RefundBalanceCents = b.RefundBalance;
    o.RefundCashCents = b.RefundCash;
    o.CancelRemark = b.CancelRemark;
    o.Items.reserve(b.Items.size());
    for (const auto& it : b.Items) {
        // Filled by position; the unit price and the quantity are both numbers, so a swap could go
        // unnoticed by the compiler.
        o.Items.push_back({it.ItemName, it.UnitPrice, it.PriceType.str(), it.Quantity, it.SourceDesc});
    }
    return o;
}

// Keeps the order of the input, so the sorting done by the list service survives.
std::vector<connector::BillOutput> ToConnectorBills(const std::vector<BillResponse>& bills) {
    std::vector<connector::BillOutput> out;
    out.reserve(bills.size());
    for (const auto& b : bills) out.push_back(ToConnectorBill(b));
    return out;
}

connector::RechargeOutput ToConnectorRecharge(const RechargeResponse& r) {
    connector::RechargeOutput o;
    o.ID = r.ID;
    o.CreatedAt = r.CreatedAt;
    o.MemberID = r.MemberID;
    o.MemberNickname = r.Member.Nickname;
    o.MemberPhone = r.Member.Phone;
    o.AdminName = OperatorName(r.Admin);
    // The canceller is absent on a recharge that was not cancelled; it must be tested before it is
    // read, and the name then stays empty.
    if (r.CancelAdmin) o.CancelAdminName = OperatorName(*r.CancelAdmin);
    o.Status = r.Status.str();
    o.RechargeAmtCents = r.RechargeAmt;
    o.GiftAmtCents = r.GiftAmt;
    o.PayChannel = ChannelText(r.PayChannel);
    o.PreBalanceCents = r.PreBalance;
    o.PostBalanceCents = r.PostBalance;
    o.PackID = r.PackID;
    // A recharge of a free amount has no pack: its id is 0 and its pack name stays empty.
    if (r.Pack) o.PackName = r.Pack->Name;
    o.Remark = r.Remark;
    o.CancelRemark = r.CancelRemark;
    return o;
}

std::vector<connector::RechargeOutput> ToConnectorRecharges(const std::vector<RechargeResponse>& recharges) {
    std::vector<connector::RechargeOutput> out;
    out.reserve(recharges.size());
    for (const auto& r : recharges) out.push_back(ToConnectorRecharge(r));
    return out;
}

std::vector<connector::TradeOutput> ToConnectorTrades(const std::vector<TradeResponse>& trades) {
    std::vector<connector::TradeOutput> out;
    out.reserve(trades.size());
    for (const auto& t : trades) {
        connector::TradeOutput o;
        o.ID = t.ID;
        o.CreatedAt = t.CreatedAt;
        o.Type = t.Type.str();
        o.MemberID = t.MemberID;
        o.MemberNickname = t.Member.Nickname;
        o.MemberPhone = t.Member.Phone;
        o.AdminName = OperatorName(t.Admin);
        // Three separate movements of one trade. A bill of 3000 paid from the balance shows -3000
        // here, while money taken at the till shows in the cash delta.
        o.BalanceDeltaCents = t.BalanceDelta;
        o.CashDeltaCents = t.CashDelta;
        o.CardDeltaCents = t.CardDelta;
        o.PayChannel = ChannelText(t.PayChannel);
        o.PreBalanceCents = t.PreBalance;
        o.PostBalanceCents = t.PostBalance;
        // Stays without a value when no bill belongs to the trade, as for a recharge.
        o.BillID = t.BillID;
        // A trade without a card is looked up with card id 0, which gives an empty name.
        o.CardName = model::TimesCardNameFromDesc(t.TimesCardID.value_or(0), t.CardDesc);
        // These two keep their missing state: a trade that is no recharge has no value, whereas a
        // recharge without a gift has a gift of 0.
        o.RechargeAmtCents = t.RechargeAmt;
        o.GiftAmtCents = t.GiftAmt;
        out.push_back(std::move(o));
    }
    return out;
}

std::vector<connector::WithdrawalOutput> ToConnectorWithdrawals(const std::vector<WithdrawalResponse>& withdrawals) {
    std::vector<connector::WithdrawalOutput> out;
    out.reserve(withdrawals.size());
    for (const auto& w : withdrawals) {
        connector::WithdrawalOutput o;
        o.ID = w.ID;
        o.CreatedAt = w.CreatedAt;
        o.MemberID = w.MemberID;
        o.MemberNickname = w.Member.Nickname;
        o.MemberPhone = w.Member.Phone;
        // The amount taken from the balance and the money handed out may differ, such as 3000
        // against 2500. The balance falls by the first: 20000 becomes 17000.
        o.DeductAmtCents = w.DeductAmt;
        o.CashAmtCents = w.CashAmt;
        o.PayChannel = ChannelText(w.PayChannel);
        o.PreBalanceCents = w.PreBalance;
        o.PostBalanceCents = w.PostBalance;
        o.Remark = w.Remark;
        o.AdminName = OperatorName(w.Admin);
        out.push_back(std::move(o));
    }
    return out;
}

// Serves the member's and the shop's list alike and does not check the member; the callers must do
// that first. The type in the query is not read for bills.
Result<connector::BillPage> ConnectorReader::billPage(const connector::GlobalRecordQuery& q) const {
    BillListRequest rq = ShopListRequest<BillListRequest>(q);
    rq.Status = model::BillStatus(q.Status);
    auto page = TL_TRY(s_.bills->List(rq));
    // The total counts all matching bills, not those of this page: page 2 of size 3 over four
    // bills holds one row and still says 4.
    return connector::BillPage{page.Total, ToConnectorBills(page.List)};
}

Result<connector::RechargePage> ConnectorReader::rechargePage(const connector::GlobalRecordQuery& q) const {
    RechargeListQuery rq = ShopListRequest<RechargeListQuery>(q);
    rq.Status = model::RechargeStatus(q.Status);
    auto page = TL_TRY(s_.recharges->List(rq));
    return connector::RechargePage{page.Total, ToConnectorRecharges(page.List)};
}

// Trades are narrowed by type; the status in the query is not read.
Result<connector::TradePage> ConnectorReader::tradePage(const connector::GlobalRecordQuery& q) const {
    TradeListRequest rq = ShopListRequest<TradeListRequest>(q);
    rq.Type = model::TradeAction(q.Type);
    auto page = TL_TRY(s_.trades->List(rq));
    return connector::TradePage{page.Total, ToConnectorTrades(page.List)};
}

// The member check runs for every id, including 0, which fails as not found. Without it a query
// with id 0 would go on as a shop-wide one and answer with everybody's bills.
Result<connector::BillPage> ConnectorReader::ListMemberBills(const base::Context&, const connector::RecordQuery& q) {
    TL_CHECK(EnsureMember(q.MemberID));
    return billPage(OfMember(q));
}

Result<connector::BillPage> ConnectorReader::ListBills(const base::Context&, const connector::GlobalRecordQuery& q) {
    // Here 0 means the whole shop and skips the check. Any other id must belong to a living
    // member, so a wrong id gives an error instead of an empty page.
    if (q.MemberID != 0) TL_CHECK(EnsureMember(q.MemberID));
    return billPage(q);
}

Result<connector::RechargePage> ConnectorReader::ListMemberRecharges(const base::Context&,
                                                                    const connector::RecordQuery& q) {
    // As for bills, id 0 must stop here, before it can be read as the whole shop.
    TL_CHECK(EnsureMember(q.MemberID));
    return rechargePage(OfMember(q));
}

Result<connector::RechargePage> ConnectorReader::ListRecharges(const base::Context&,
                                                              const connector::GlobalRecordQuery& q) {
    // Deleted members' recharges can still appear in the shop-wide list, but cannot be asked for
    // by id.
    if (q.MemberID != 0) TL_CHECK(EnsureMember(q.MemberID));
    return rechargePage(q);
}

Result<connector::TradePage> ConnectorReader::ListMemberTrades(const base::Context&, const connector::RecordQuery& q) {
    TL_CHECK(EnsureMember(q.MemberID));
    return tradePage(OfMember(q));
}

Result<connector::TradePage> ConnectorReader::ListTrades(const base::Context&, const connector::GlobalRecordQuery& q) {
    if (q.MemberID != 0) TL_CHECK(EnsureMember(q.MemberID));
    return tradePage(q);
}

Result<connector::WithdrawalPage> ConnectorReader::ListWithdrawals(const base::Context&,
                                                                  const connector::GlobalRecordQuery& q) {
    if (q.MemberID != 0) TL_CHECK(EnsureMember(q.MemberID));
    // Neither status nor type is passed on, since this list does not filter by them.
    WithdrawalListQuery rq = ShopListRequest<WithdrawalListQuery>(q);
    auto page = TL_TRY(s_.withdrawals->List(rq));
    return connector::WithdrawalPage{page.Total, ToConnectorWithdrawals(page.List)};
}

}  // namespace tellam::service
