#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "infra/printer/document.h"
#include "platform/spooler/spooler.h"
#include "service/print/print_records.h"
#include "service/receipt/receipt_printer.h"

namespace tellam::service {

// The receipt printer's settings in the configuration, the printers the
// spooler knows, and the test page.
class PrintSettingsService {
public:
    struct Deps {
        std::shared_ptr<infra::config::Config> config;
        std::shared_ptr<infra::logger::Logger> log;
        std::shared_ptr<platform::spooler::Spooler> spooler;
        // The test page's heading; may be empty, the heading is then left out.
        ReceiptPrinter::StoreSource store;
        const base::Clock* clock = nullptr;  // required, must outlive the service
    };

    explicit PrintSettingsService(Deps deps);

    // A stored paper width this program cannot print is read as 58 mm.
    PrintSettings Settings() const;
    // Printing switched on needs a printer; the rest is the request's own
    // rules, checked before. A failed write is returned; the values stay set
    // for this run, as every settings group keeps them.
    [[nodiscard]] Status Save(const PrintSettings& s) const;
    [[nodiscard]] Result<std::vector<PrinterInfo>> Printers() const;
    // Prints the test page at once, on this thread, whatever the saved
    // settings say.
    [[nodiscard]] Status TestPrint(const PrintTestRequest& req) const;

private:
    Deps d_;
};

std::shared_ptr<PrintSettingsService> NewPrintSettingsService(PrintSettingsService::Deps deps);

// The test page: title, store name, printer, paper, the time, "打印正常".
std::string BuildTestPage(std::string_view store_name, std::string_view printer,
                          infra::printer::PaperWidth width, std::chrono::system_clock::time_point now);

}  // namespace tellam::service
