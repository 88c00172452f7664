/*
 * Puts the login or manager check and the request validation in front of the print settings
 * service and the receipt printer, and offers the methods to the pages as the service "Print".
 * Each call asks the guard first, so a caller without the right gets the guard's error before the
 * request is looked at. A step that fails ends the call with its error, and the service behind is
 * not reached.
 */
#include "controller/print/print_controller.h"

#include "base/assert.h"
#include "base/text.h"
#include "controller/binding.h"

namespace tellam::controller {

PrintController::PrintController(std::shared_ptr<const service::PrintSettingsService> settings,
                                 std::shared_ptr<Guard> guard,
                                 std::shared_ptr<const infra::validator::Validator> validator,
                                 std::shared_ptr<service::ReceiptPrinter> receipts)
    : settings_(std::move(settings)),
      guard_(std::move(guard)),
      validator_(std::move(validator)),
      receipts_(std::move(receipts)) {
    TL_ASSERT(settings_ != nullptr);
}

Result<PrintSettings> PrintController::GetPrintSettings() const {
    TL_TRY(guard_->RequireLogin());
    return settings_->Settings();
}

Status PrintController::SavePrintSettings(PrintSettings req) const {
    TL_TRY(guard_->RequireManager());
    // Trimmed before validation, so that a name of blanks counts as empty and " XP-58 " is saved
    // as "XP-58".
    req.Printer = base::TrimSpace(req.Printer);
    TL_CHECK(validator_->Validate(req));
    return settings_->Save(req);
}

Result<std::vector<PrinterInfo>> PrintController::ListPrinters() const {
    TL_TRY(guard_->RequireLogin());
    return settings_->Printers();
}

Status PrintController::TestPrint(PrintTestRequest req) const {
    TL_TRY(guard_->RequireManager());
    req.Printer = base::TrimSpace(req.Printer);
    TL_CHECK(validator_->Validate(req));
    return settings_->TestPrint(req);
}

Status PrintController::ResolveOfflinePrint(ResolveOfflinePrintRequest req) const {
    TL_TRY(guard_->RequireLogin());
    TL_CHECK(validator_->Validate(req));
    // ResolveOffline's outcome is not reported here: an unknown token is answered with Ok as well.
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
