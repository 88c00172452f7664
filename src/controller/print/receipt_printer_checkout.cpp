#include "controller/print/receipt_printer.h"

// Stand-in until the checkout receipt is in the build: no receipt.
namespace tellam::controller {

void ReceiptPrinter::PrintCheckout(const BillResponse&, CheckoutKind) {}

}  // namespace tellam::controller
