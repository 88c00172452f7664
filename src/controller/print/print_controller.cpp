#include "controller/print/print_controller.h"

#include "base/display_text.h"
#include "base/text.h"
#include "base/validation_error.h"
#include "controller/binding.h"
#include "infra/config/keys.h"

namespace tellam::controller {

namespace keys = infra::config::keys;
namespace printer = infra::printer;

PrintController::PrintController(std::shared_ptr<infra::config::Config> config, std::shared_ptr<Guard> guard,
                                 service::ReceiptPrinter::StoreSource store,
                                 std::shared_ptr<const infra::validator::Validator> validator,
                                 std::shared_ptr<infra::logger::Logger> log,
                                 std::shared_ptr<platform::spooler::Spooler> spooler,
                                 std::shared_ptr<service::ReceiptPrinter> receipts, const base::Clock& clock)
    : config_(std::move(config)),
      guard_(std::move(guard)),
      store_(std::move(store)),
      validator_(std::move(validator)),
      log_(std::move(log)),
      spooler_(std::move(spooler)),
      receipts_(std::move(receipts)),
      clock_(clock) {}

Result<PrintSettings> PrintController::GetPrintSettings() const {
    TL_TRY(guard_->RequireLogin());
    PrintSettings out;
    out.PaperWidth = config_->Get(keys::PrintPaperWidth);
    if (!printer::PaperWidth{out.PaperWidth}.Valid()) {
        log_->Warn("打印设置：纸宽配置非法，按 58mm 处理", {{"value", out.PaperWidth}});
        out.PaperWidth = 58;
    }
    out.Enabled = config_->Get(keys::PrintEnabled);
    out.Printer = base::TrimSpace(config_->Get(keys::PrintPrinter));
    out.OnRecharge = config_->Get(keys::PrintOnRecharge);
    out.OnCheckout = config_->Get(keys::PrintOnCheckout);
    out.Supported = true;
    return out;
}

Status PrintController::SavePrintSettings(PrintSettings req) const {
    TL_TRY(guard_->RequireManager());
    req.Printer = base::TrimSpace(req.Printer);
    TL_CHECK(validator_->Validate(req));
    if (req.Enabled && req.Printer.empty()) return Fail(base::SingleFieldError("printer", "开启打印前请先选择打印机"));
    // A failed write is returned; the values stay set for this run, as every
    // settings group keeps them.
    return config_->SaveGroup({{keys::PrintEnabled, req.Enabled},
                               {keys::PrintPrinter, req.Printer},
                               {keys::PrintPaperWidth, req.PaperWidth},
                               {keys::PrintOnRecharge, req.OnRecharge},
                               {keys::PrintOnCheckout, req.OnCheckout}});
}

Result<std::vector<PrinterInfo>> PrintController::ListPrinters() const {
    TL_TRY(guard_->RequireLogin());
    auto list = TL_TRY(spooler_->List());
    std::vector<PrinterInfo> out;
    out.reserve(list.size());
    for (auto& p : list) out.push_back({std::move(p.Name), p.IsDefault});
    return out;
}

std::string BuildTestPage(std::string_view store_name, std::string_view printer_name, printer::PaperWidth width,
                          std::chrono::system_clock::time_point now) {
    printer::Document doc(width);
    doc.Init();
    doc.Align(printer::Alignment::Center).Bold(true).DoubleSize(true).Line("打印测试").DoubleSize(false).Bold(false);
    if (!store_name.empty()) doc.Line(store_name);
    doc.Divider('-').Align(printer::Alignment::Left);
    doc.Pair("打印机", printer_name);
    doc.Pair("纸宽", std::to_string(width.mm) + "mm");
    doc.Pair("时间", base::FormatLocalSecond(now));
    doc.Divider('-').Align(printer::Alignment::Center).Line("打印正常");
    doc.Feed(3).Cut();
    return doc.Bytes();
}

Status PrintController::TestPrint(PrintTestRequest req) const {
    TL_TRY(guard_->RequireManager());
    req.Printer = base::TrimSpace(req.Printer);
    TL_CHECK(validator_->Validate(req));
    std::string name;
    if (store_) {
        if (auto s = store_(); s) {
            name = s->Name;
        } else {
            log_->Warn("测试打印：读取门店信息失败，抬头留空", {{"error", s.error()}});
        }
    }
    const auto page = BuildTestPage(name, req.Printer, printer::PaperWidth{req.PaperWidth}, clock_.Now());
    if (auto ready = spooler_->CheckReady(req.Printer); !ready) {
        return Fail(Error::WithCause(service::receiptFailureHint(ready.error()) + "，未发送测试页", ready.error()));
    }
    auto out = spooler_->PrintRaw(req.Printer, page);
    if (!out.status) {
        if (out.status.error().Is(platform::spooler::ErrPrintIncomplete)) {
            return Fail(Error::WithCause("打印机未响应，测试页仍在打印队列中；请检查 USB 连接与电源",
                                         out.status.error()));
        }
        return Fail(out.status.error());
    }
    return Ok();
}

Status PrintController::ResolveOfflinePrint(ResolveOfflinePrintRequest req) const {
    TL_TRY(guard_->RequireLogin());
    TL_CHECK(validator_->Validate(req));
    receipts_->ResolveOffline(req.Token, req.Send);
    return Ok();
}

platform::shell::BoundService BindPrint(std::shared_ptr<PrintController> c) {
    platform::shell::BoundService s("Print");
    BindMethod(s, "GetPrintSettings", c, &PrintController::GetPrintSettings);
    BindMethod(s, "SavePrintSettings", c, &PrintController::SavePrintSettings);
    BindMethod(s, "ListPrinters", c, &PrintController::ListPrinters);
    BindMethod(s, "TestPrint", c, &PrintController::TestPrint);
    BindMethod(s, "ResolveOfflinePrint", c, &PrintController::ResolveOfflinePrint);
    return s;
}

}  // namespace tellam::controller
