/*
 * Reads and saves the receipt printer's settings, lists the printers and prints a test page.
 * Settings and Save go through the configuration, Printers and TestPrint through the spooler.
 * TestPrint takes printer and width from its request, builds the page's bytes with BuildTestPage,
 * asks whether the printer is ready and then sends them. The methods change no member of the
 * service.
 */
#include "service/print/print_settings_service.h"

#include "base/assert.h"
#include "base/display_text.h"
#include "base/text.h"
#include "base/validation_error.h"
#include "infra/config/keys.h"

namespace tellam::service {

namespace keys = infra::config::keys;
namespace printer = infra::printer;

PrintSettingsService::PrintSettingsService(Deps deps) : d_(std::move(deps)) {
    // The store source is not asserted, since it may be empty; TestPrint checks it before calling
    // it.
    TL_ASSERT(d_.config != nullptr && d_.log != nullptr && d_.spooler != nullptr && d_.clock != nullptr);
}

PrintSettings PrintSettingsService::Settings() const {
    int64_t width = d_.config->Get(keys::PrintPaperWidth);
    if (!printer::PaperWidth{width}.Valid()) {
        // The stored value is not corrected, so every read logs this again until a valid width is
        // saved.
        d_.log->Warn("打印设置：纸宽配置非法，按 58mm 处理", {{"value", width}});
        width = 58;
    }
    return {
        .Enabled = d_.config->Get(keys::PrintEnabled),
        .Printer = base::TrimSpace(d_.config->Get(keys::PrintPrinter)),
        .PaperWidth = width,
        .OnRecharge = d_.config->Get(keys::PrintOnRecharge),
        .OnCheckout = d_.config->Get(keys::PrintOnCheckout),
        .Supported = true,
    };
}

Status PrintSettingsService::Save(const PrintSettings& s) const {
    // The error names the field "printer" as the schema does. With printing off, an empty printer
    // may be saved.
    if (s.Enabled && s.Printer.empty())
        return Fail(base::SingleFieldError("printer", "开启打印前请先选择打印机"));
    return d_.config->SaveGroup({{keys::PrintEnabled, s.Enabled},
                                 {keys::PrintPrinter, s.Printer},
                                 {keys::PrintPaperWidth, s.PaperWidth},
                                 {keys::PrintOnRecharge, s.OnRecharge},
                                 {keys::PrintOnCheckout, s.OnCheckout}});
}

Result<std::vector<PrinterInfo>> PrintSettingsService::Printers() const {
    auto list = TL_TRY(d_.spooler->List());
    std::vector<PrinterInfo> out;
    out.reserve(list.size());
    for (auto& p : list) out.push_back({std::move(p.Name), p.IsDefault});
    return out;
}

// Takes the time as an argument and reads no clock, so the same arguments give the same page.
// Double size and bold are switched off after the title, or the lines below would print in them
// too.
std::string BuildTestPage(std::string_view store_name, std::string_view printer_name,
                          printer::PaperWidth width, std::chrono::system_clock::time_point now) {
    printer::Document doc(width);
    doc.Init();
    doc.Align(printer::Alignment::Center)
        .Bold(true)
        .DoubleSize(true)
        .Line("打印测试")
        .DoubleSize(false)
        .Bold(false);
    if (!store_name.empty()) doc.Line(store_name);
    doc.Divider('-').Align(printer::Alignment::Left);
    doc.Pair("打印机", printer_name);
    doc.Pair("纸宽", std::to_string(width.mm) + "mm");
    doc.Pair("时间", base::FormatLocalSecond(now));
    doc.Divider('-').Align(printer::Alignment::Center).Line("打印正常");
    doc.Feed(3).Cut();
    return doc.Bytes();
}

Status PrintSettingsService::TestPrint(const PrintTestRequest& req) const {
    std::string name;
    // The name is just a heading: with no source, or when reading it fails, the test page prints
    // without it.
    if (d_.store) {
        if (auto s = d_.store(); s) {
            name = s->Name;
        } else {
            d_.log->Warn("测试打印：读取门店信息失败，抬头留空", {{"error", s.error()}});
        }
    }
    const auto page = BuildTestPage(name, req.Printer, printer::PaperWidth{req.PaperWidth}, d_.clock->Now());
    // Asked before anything is sent, so a printer that is not ready gets no job, and the message
    // can say that no page was sent.
    if (auto ready = d_.spooler->CheckReady(req.Printer); !ready) {
        return Fail(Error::WithCause(receiptFailureHint(ready.error()) + "，未发送测试页", ready.error()));
    }
    auto out = d_.spooler->PrintRaw(req.Printer, page);
    if (!out.status) {
        // Here the page was handed over and is still queued, so the message must not claim that it
        // was not sent.
        if (out.status.error().Is(platform::spooler::ErrPrintIncomplete)) {
            return Fail(Error::WithCause("打印机未响应，测试页仍在打印队列中；请检查 USB 连接与电源",
                                         out.status.error()));
        }
        return Fail(out.status.error());
    }
    return Ok();
}

std::shared_ptr<PrintSettingsService> NewPrintSettingsService(PrintSettingsService::Deps deps) {
    return std::make_shared<PrintSettingsService>(std::move(deps));
}

}  // namespace tellam::service
