#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/message/checkout_message.h"
#include "controller/print/print_controller.h"
#include "controller/print/receipt_printer.h"
#include "controller/provide.h"
#include "platform/spooler/spooler.h"

namespace tellam::app {

// Receipts and messages: the print spooler (CUPS), the one receipt queue,
// the bound service "Print", and the clipboard side of the messages.
class PrintArea final : public AreaBase {
public:
    explicit PrintArea(Container& c) : c_(c) {}

    [[nodiscard]] Result<std::shared_ptr<platform::spooler::Spooler>> Spooler();
    [[nodiscard]] Result<std::shared_ptr<controller::ReceiptPrinter>> ReceiptPrinter();
    [[nodiscard]] Result<std::shared_ptr<controller::CheckoutMessage>> CheckoutMessage();
    [[nodiscard]] Result<std::shared_ptr<controller::PrintController>> Controller();

    // Bound service "Print".
    controller::ServiceProvider PrintProvider();

private:
    Container& c_;
    Lazy<platform::spooler::Spooler> spooler_;
    Lazy<controller::ReceiptPrinter> receipts_;
    Lazy<controller::CheckoutMessage> message_;
    Lazy<controller::PrintController> controller_;
};

}  // namespace tellam::app
