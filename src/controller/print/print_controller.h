#pragma once

#include <memory>
#include <vector>

#include "base/error.h"
#include "controller/guard.h"
#include "controller/print/print_records.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/print/print_settings_service.h"
#include "service/receipt/receipt_printer.h"

namespace tellam::controller {

// The bound service "Print": the receipt printer settings, the printers, a
// test page, and the operator's answer for a receipt held while the printer
// was not ready. The settings tab is shown to managers only, so saving the
// settings and the test page need a manager; the reads and the answer for a
// held receipt (which the till gives) need a login.
class PrintController {
public:
    PrintController(std::shared_ptr<const service::PrintSettingsService> settings,
                    std::shared_ptr<Guard> guard,
                    std::shared_ptr<const infra::validator::Validator> validator,
                    std::shared_ptr<service::ReceiptPrinter> receipts);

    [[nodiscard]] Result<PrintSettings> GetPrintSettings() const;
    [[nodiscard]] Status SavePrintSettings(PrintSettings req) const;
    [[nodiscard]] Result<std::vector<PrinterInfo>> ListPrinters() const;
    [[nodiscard]] Status TestPrint(PrintTestRequest req) const;
    [[nodiscard]] Status ResolveOfflinePrint(ResolveOfflinePrintRequest req) const;

private:
    std::shared_ptr<const service::PrintSettingsService> settings_;
    std::shared_ptr<Guard> guard_;
    std::shared_ptr<const infra::validator::Validator> validator_;
    std::shared_ptr<service::ReceiptPrinter> receipts_;
};

platform::shell::BoundService BindPrint(std::shared_ptr<PrintController> c);

}  // namespace tellam::controller
