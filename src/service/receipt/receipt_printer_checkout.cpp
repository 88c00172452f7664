#include "base/text.h"
#include "service/receipt/receipt_printer.h"
#include "infra/config/keys.h"
#include "service/receipt/receipt_layouts.h"

namespace tellam::service {

void ReceiptPrinter::PrintCheckout(const BillResponse& bill, CheckoutKind kind) {
    auto g = gate(infra::config::keys::PrintOnCheckout.path);
    if (!g) return;
    auto store_profile = store();
    // The bill's own operator first: a receipt printed for a bill names who
    // made it, whoever is logged in now.
    std::string op = base::TrimSpace(bill.Admin.Nickname);
    if (op.empty()) op = base::TrimSpace(bill.Admin.Username);
    if (op.empty()) op = base::TrimSpace(sessionOperator());
    std::optional<int64_t> usesLeft;
    if (kind == CheckoutKind::TimesCard) usesLeft = timesCardInfo(cards_, bill.TimesCardID, clock_, *log_).UsesLeft;
    auto bytes = buildCheckoutReceipt(kind, bill, store_profile, op, g->width, usesLeft);
    submit(ReceiptTarget(ReceiptTarget::kPos), bill.ID, g->printer, std::move(bytes));
}

}  // namespace tellam::service
