// The two checkouts of BillService: a bill paid from the member's balance
// and an outside channel, and a bill paid with a count card.
#include <fmt/format.h>

#include "model/money.h"
#include "platform/sql/errors.h"
#include "repository/gift/gift_grant_repository.h"
#include "service/bill/bill_service.h"
#include "service/timescard/times_card_service.h"

namespace tellam::service {

namespace {

struct Translation {
    const Error& from;
    const Error& to;
};

// The fixed failures of a checkout transaction in the operator's words,
// matched by identity; anything else goes back as it came.
Error Translate(const Error& err, std::initializer_list<Translation> table) {
    for (const auto& t : table) {
        if (err.Is(t.from)) return t.to;
    }
    // The mapper's not-found inside a checkout can only be the member row:
    // the member was deleted after the cart was priced.
    if (err.Is(platform::sql::ErrRecordNotFound)) return ErrMemberNotFound;
    return err;
}

// The bill as stored, with its relations. The sale has been committed, so a
// read that fails now answers the bill as the transaction inserted it
// rather than a failure the operator would take for a lost sale.
model::Bill ReadBack(const repository::BillRepository& bills, model::Bill inserted) {
    auto found = bills.FindByID(inserted.ID);
    if (found && *found) return std::move(**found);
    return inserted;
}

}  // namespace

Result<BillResponse> BillService::Checkout(const BillCheckoutRequest& in, uint64_t operatorID) const {
    auto cart = TL_TRY(quoteCart(in.MemberID, in.Items, in.TotalAmount, in.TimedServiceIDs));
    auto pricing = TL_TRY(computePricing(cart, in.ReductionAmt, in.RoundingType.ToString()));

    int64_t outside = 0;
    if (in.MemberID != 0) {
        if (in.CashPay < 0 || in.CashPay > pricing.PaidAmount) return Fail(ErrCashPayRange);
        outside = in.CashPay;
    } else {
        if (in.CashPay != pricing.PaidAmount) {
            return Fail(Error::WithCause(
                fmt::format("散客不可使用余额，外部收款金额须为实付金额 {} 分", pricing.PaidAmount),
                ErrWalkInCashMismatch));
        }
        outside = pricing.PaidAmount;
    }
    const int64_t balancePart = pricing.PaidAmount - outside;

    model::PayChannel channel = in.PayChannel.Normalize();
    if (!channel.Valid()) return Fail(ErrPayChannelInvalid);
    // Only money that came in from outside has a channel.
    if (outside == 0) channel = model::PayChannel(model::PayChannel::kCash);

    model::Trade draft;
    draft.Type = model::TradeAction(model::TradeAction::kConsume);
    draft.CashDelta = outside;
    draft.BalanceDelta = -balancePart;
    draft.GiftDelta = pricing.GiftDeductAmt;
    auto staff = TL_TRY(PlanSaleStaff(*employees_, in.EmployeeIDs, in.Commission, draft));

    repository::BillCreateTx tx;
    tx.MemberID = in.MemberID;
    tx.TotalAmount = pricing.TotalAmount;
    tx.PaidAmount = pricing.PaidAmount;
    tx.DiscountRate = pricing.DiscountRate;
    tx.DiscountAmt = pricing.DiscountAmt;
    tx.ReductionAmt = pricing.ReductionAmt;
    tx.RoundingType = pricing.RoundingType;
    tx.RoundingAmt = pricing.RoundingAmt;
    tx.BalancePay = balancePart;
    tx.CashPay = outside;
    tx.GiftDeductAmt = pricing.GiftDeductAmt;
    tx.GiftAllocations = std::move(cart.giftAllocs);
    tx.PayChannel = channel;
    tx.AdminID = operatorID;
    tx.Employees = std::move(staff.Employees);
    tx.Commission = std::move(staff.Commission);
    tx.Items = std::move(cart.items);
    tx.TimedServices = std::move(cart.timedSettlements);
    tx.PendingOrderID = in.PendingOrderID;

    auto bill = bills_->CreateWithBalance(tx);
    if (!bill) {
        return Fail(Translate(bill.error(), {
                                                {repository::ErrInsufficientBalance, ErrCheckoutBalanceShort},
                                                {repository::ErrTimedSettleConflict, ErrCheckoutTimedTaken},
                                                {repository::ErrPendingOrderGone, ErrCheckoutPendingGone},
                                                {repository::ErrGiftGrantUnavailable, ErrCheckoutGiftChanged},
                                                {repository::ErrGiftTimesShort, ErrCheckoutGiftChanged},
                                            }));
    }
    return BillResponse::Of(ReadBack(*bills_, std::move(*bill)));
}

Result<BillResponse> BillService::CheckoutWithTimesCard(const TimesCardCheckoutRequest& in,
                                                        uint64_t operatorID) const {
    if (in.MemberID == 0) return Fail(ErrMemberNotFound);
    if (in.UseCount <= 0) return Fail(ErrUseCountPositive);
    // An item id of 0 would price to no line at all and write a bill
    // without a use; the till never sends one.
    if (in.ItemID == 0) return Fail(ErrConsumeItemNotFound);

    auto member = TL_TRY(members_->FindByID(in.MemberID));
    if (!member) return Fail(ErrMemberNotFound);

    auto lines = TL_TRY(snapshotItems({{in.ItemID, in.UseCount, std::nullopt}}, true));
    if (lines.items.size() != 1) return Fail(ErrConsumeItemNotFound);

    model::Trade draft;
    draft.Type = model::TradeAction(model::TradeAction::kTimesCardConsume);
    draft.CardDelta = lines.gross;
    auto staff = TL_TRY(PlanSaleStaff(*employees_, in.EmployeeIDs, in.Commission, draft));

    repository::BillTimesCardCreateTx tx;
    tx.MemberID = in.MemberID;
    tx.TimesCardID = in.TimesCardID;
    tx.ConsumeItemID = in.ItemID;
    tx.UseCount = in.UseCount;
    tx.TotalAmount = lines.gross;
    tx.AdminID = operatorID;
    tx.Item = std::move(lines.items.front());
    tx.Employees = std::move(staff.Employees);
    tx.Commission = std::move(staff.Commission);
    tx.PendingOrderID = in.PendingOrderID;

    auto bill = bills_->CreateWithTimesCard(tx);
    if (!bill) {
        return Fail(Translate(bill.error(), {
                                                {repository::ErrTimesCardNotUsable, ErrTimesCardNotActive},
                                                {repository::ErrTimesCardItemScope, ErrCardItemScope},
                                                {repository::ErrTimesCardTotalExhausted, ErrCardTotalShort},
                                                {repository::ErrTimesCardDailyExhausted, ErrCardDailyShort},
                                                {repository::ErrPendingOrderGone, ErrCheckoutPendingGone},
                                            }));
    }
    return BillResponse::Of(ReadBack(*bills_, std::move(*bill)));
}

}  // namespace tellam::service
