#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "controller/guard.h"
#include "controller/print/print_records.h"
#include "service/receipt/receipt_printer.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "platform/spooler/spooler.h"

namespace tellam::controller {

// The bound service "Print": the receipt printer settings, the printers, a
// test page, and the operator's answer for a receipt held while the printer
// was not ready. The settings tab is shown to managers only, so saving the
// settings and the test page need a manager; the reads and the answer for a
// held receipt (which the till gives) need a login.
class PrintController {
public:
    PrintController(std::shared_ptr<infra::config::Config> config, std::shared_ptr<Guard> guard,
                    service::ReceiptPrinter::StoreSource store, std::shared_ptr<const infra::validator::Validator> validator,
                    std::shared_ptr<infra::logger::Logger> log, std::shared_ptr<platform::spooler::Spooler> spooler,
                    std::shared_ptr<service::ReceiptPrinter> receipts, const base::Clock& clock);

    [[nodiscard]] Result<PrintSettings> GetPrintSettings() const;
    [[nodiscard]] Status SavePrintSettings(PrintSettings req) const;
    [[nodiscard]] Result<std::vector<PrinterInfo>> ListPrinters() const;
    // Prints the test page at once, on this thread, whatever the saved
    // settings say.
    [[nodiscard]] Status TestPrint(PrintTestRequest req) const;
    [[nodiscard]] Status ResolveOfflinePrint(ResolveOfflinePrintRequest req) const;

private:
    std::shared_ptr<infra::config::Config> config_;
    std::shared_ptr<Guard> guard_;
    service::ReceiptPrinter::StoreSource store_;
    std::shared_ptr<const infra::validator::Validator> validator_;
    std::shared_ptr<infra::logger::Logger> log_;
    std::shared_ptr<platform::spooler::Spooler> spooler_;
    std::shared_ptr<service::ReceiptPrinter> receipts_;
    const base::Clock& clock_;
};

// The test page: title, store name, printer, paper, the time, "打印正常".
std::string BuildTestPage(std::string_view store_name, std::string_view printer, infra::printer::PaperWidth width,
                          std::chrono::system_clock::time_point now);

platform::shell::BoundService BindPrint(std::shared_ptr<PrintController> c);

}  // namespace tellam::controller
