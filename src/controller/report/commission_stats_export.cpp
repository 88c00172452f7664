// The two exports of "CommissionStats": the picture of one employee's detail
// that the page drew, and the summary workbook.
#include "base/text.h"
#include "controller/member/member_workbook.h"
#include "controller/report/commission_image.h"
#include "controller/report/commission_stats_controller.h"
#include "service/report/commission_exports.h"
#include "service/report/commission_workbook.h"

namespace tellam::controller {

namespace {

// The store's name for the title; a store that cannot be read only costs
// the title its name.
std::string StoreName(const repository::StoreRepository* stores) {
    // No repository, a failed read and a read that finds no store all give an empty name, and the
    // export goes on.
    if (stores == nullptr) return {};
    auto store = stores->Get();
    if (!store || !*store) return {};
    return (*store)->Name;
}

std::string ExporterName(const model::Admin& account) {
    // Trimming only decides whether the nickname is blank. A nickname with text is returned as
    // stored, outer spaces included.
    return base::TrimSpace(account.Nickname).empty() ? account.Username : account.Nickname;
}

}  // namespace

Result<CommissionEmployeeImageExportResponse> CommissionStatsController::ExportEmployeeDetailImage(
    CommissionEmployeeImageExportRequest req) const {
    TL_CHECK(RequireAccess());
    TL_CHECK(deps_.validator->Validate(req));
    // Decoded before the dialog, so the user is not asked for a place to save something that is no
    // PNG.
    const std::string picture = TL_TRY(DecodePNGDataURL(req.DataURL));
    if (!deps_.windows || !deps_.windows->AppExists() || !deps_.dialogs) return Fail(ErrAppNotReady);
    SaveFileOptions o;
    o.Message = "选择提成明细图片保存位置";
    // The suggestion is made fit for a file name: "../a<b>.PNG" becomes "a_b_.PNG", and an empty
    // name is built from the employee and the range.
    o.DefaultFilename = SanitizeCommissionImageFilename(req.Filename, req.EmployeeID, req.StartDate, req.EndDate);
    o.Filters = {{"PNG 图片", "*.png"}};
    o.CanCreateDirectories = true;
    auto prompt = deps_.dialogs->SaveFile(o);
    const auto choice = TL_TRY(PromptSingleFile(*prompt));
    // Cancelling is a successful answer with no path; a dialog that fails has already returned its
    // error above.
    if (choice.Cancelled) return CommissionEmployeeImageExportResponse{.Path = {}, .Canceled = true};
    return service::SaveCommissionImage(picture, WithPngSuffix(choice.Path));
}

Result<CommissionExcelExportResponse> CommissionStatsController::ExportExcel(CommissionExcelExportRequest req) const {
    // Asks the guard itself instead of RequireAccess, because the account is needed for the
    // exporter's name.
    const auto account = TL_TRY(deps_.guard->RequireManager());
    TL_CHECK(deps_.validator->Validate(req));
    const auto summary = TL_TRY(deps_.stats->Summary(req, Now()));
    // Read before the dialog, so the printed time stays close to that of the figures however long
    // the user takes to choose.
    const auto exportedAt = Now();
    const std::string storeName = StoreName(deps_.stores.get());
    const std::string exporter = ExporterName(account);
    if (!deps_.windows || !deps_.windows->AppExists() || !deps_.dialogs) return Fail(ErrAppNotReady);
    // The name takes the summary's dates, not the request's, which may be empty: a start of
    // 2026-03-01 without an end, exported on 31 March, suggests 提成汇总_20260301-20260331.xlsx.
    const auto choice = TL_TRY(ChooseSaveFile(*deps_.dialogs, "选择提成汇总表保存位置",
                                              service::CommissionExcelFilename(summary.StartDate, summary.EndDate)));
    if (choice.Cancelled) return CommissionExcelExportResponse{.Path = {}, .Canceled = true, .Count = 0};
    return service::SaveCommissionSummary(summary, storeName, exporter, exportedAt, choice.Path);
}

}  // namespace tellam::controller
