#include "base/text.h"
#include "controller/print/receipt_printer.h"
#include "infra/config/keys.h"
#include "service/receipt/receipt_layouts.h"

namespace tellam::controller {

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
    if (kind == service::CheckoutKind::TimesCard) usesLeft = timesCardInfo(cards_, bill.TimesCardID, clock_, *log_).UsesLeft;
    auto bytes = service::buildCheckoutReceipt(kind, bill, store_profile, op, g->width, usesLeft);
    submit("pos", bill.ID, g->printer, std::move(bytes));
}

}  // namespace tellam::controller
