#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
class PrintController;
}
namespace tellam::infra::docproc {
class Processor;
}
namespace tellam::infra::printjob {
class Executor;
}
namespace tellam::infra::printkit {
class Service;
}
namespace tellam::infra::printstore {
class Store;
}
namespace tellam::platform::spooler {
class Spooler;
}
namespace tellam::service {
class CheckoutMessage;
class PrintSettingsService;
class ReceiptPrinter;
}

namespace tellam::app {

// Receipts and messages: the print spooler (CUPS), the one receipt queue,
// the bound service "Print", and the clipboard side of the messages.
class PrintArea final : public AreaBase {
public:
    explicit PrintArea(Container& c) : c_(c) {}

    [[nodiscard]] Result<std::shared_ptr<platform::spooler::Spooler>> Spooler();
    [[nodiscard]] Result<std::shared_ptr<service::ReceiptPrinter>> ReceiptPrinter();
    [[nodiscard]] Result<std::shared_ptr<service::CheckoutMessage>> CheckoutMessage();
    [[nodiscard]] Result<std::shared_ptr<service::PrintSettingsService>> Settings();
    [[nodiscard]] Result<std::shared_ptr<controller::PrintController>> Controller();

    // Bound service "Print".
    controller::ServiceProvider PrintProvider();

    // Document printing: the work area, the document processor, the print
    // executor and the print service. Made only when a caller first asks;
    // nothing in this program asks yet.
    [[nodiscard]] Result<std::shared_ptr<infra::printstore::Store>> PrintStore();
    [[nodiscard]] Result<std::shared_ptr<infra::docproc::Processor>> DocProcessor();
    [[nodiscard]] Result<std::shared_ptr<infra::printjob::Executor>> PrintExecutor();
    [[nodiscard]] Result<std::shared_ptr<infra::printkit::Service>> PrintService();

private:
    Container& c_;
    Lazy<platform::spooler::Spooler> spooler_;
    Lazy<service::ReceiptPrinter> receipts_;
    Lazy<service::CheckoutMessage> message_;
    Lazy<service::PrintSettingsService> settings_;
    Lazy<controller::PrintController> controller_;
    Lazy<infra::printstore::Store> printStore_;
    Lazy<infra::docproc::Processor> docs_;
    Lazy<infra::printjob::Executor> printExec_;
    Lazy<infra::printkit::Service> printService_;
};

}  // namespace tellam::app
