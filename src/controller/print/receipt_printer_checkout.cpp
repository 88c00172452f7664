#include "base/text.h"
#include "controller/print/receipt_printer.h"
#include "infra/config/keys.h"
#include "service/receipt/receipt_layouts.h"

namespace tellam::controller {

namespace {

// What the receipt shows of the bill's answer.
service::CheckoutReceiptBill ReceiptBill(const service::BillResponse& b) {
    service::CheckoutReceiptBill r;
    r.ID = b.ID;
    r.CreatedAt = b.CreatedAt;
    r.MemberID = b.MemberID;
    r.MemberNickname = b.Member.Nickname;
    r.MemberPhone = b.Member.Phone;
    r.TotalAmount = b.TotalAmount;
    r.PaidAmount = b.PaidAmount;
    r.DiscountAmt = b.DiscountAmt;
    r.ReductionAmt = b.ReductionAmt;
    r.RoundingAmt = b.RoundingAmt;
    r.BalancePay = b.BalancePay;
    r.CashPay = b.CashPay;
    r.PayChannel = model::PayChannel(b.PayChannel);
    r.PreBalance = b.PreBalance;
    r.PostBalance = b.PostBalance;
    r.TimesCardID = b.TimesCardID;
    r.TimesCardDesc = b.TimesCardDesc;
    r.CardDeductAmt = b.CardDeductAmt;
    r.GiftDeductAmt = b.GiftDeductAmt;
    r.Items.reserve(b.Items.size());
    for (const auto& it : b.Items) {
        r.Items.push_back({it.ItemName, it.UnitPrice, it.Quantity, it.GiftTimes, it.SourceDesc});
    }
    return r;
}

}  // namespace

void ReceiptPrinter::PrintCheckout(const service::BillResponse& bill, service::CheckoutKind kind) {
    auto g = gate(infra::config::keys::PrintOnCheckout.path);
    if (!g) return;
    auto store_profile = store();
    // The bill's own operator first: a receipt printed for a bill names who
    // made it, whoever is logged in now.
    std::string op = base::TrimSpace(bill.Admin.Nickname);
    if (op.empty()) op = base::TrimSpace(bill.Admin.Username);
    if (op.empty()) op = base::TrimSpace(sessionOperator());
    std::optional<int64_t> usesLeft;
    const bool card = kind == service::CheckoutKind::TimesCard;
    if (card) usesLeft = timesCardInfo(cards_, bill.TimesCardID, clock_, *log_).UsesLeft;
    auto bytes = service::buildCheckoutReceipt(
        card ? service::CheckoutReceiptKind::TimesCard : service::CheckoutReceiptKind::Ordinary, ReceiptBill(bill),
        store_profile, op, g->width, usesLeft);
    submit("pos", bill.ID, g->printer, std::move(bytes));
}

}  // namespace tellam::controller
