// The member workbooks of the bound service "Member": the file dialogs here,
// the reading, importing and writing in the member service.

#include "base/assert.h"
#include "base/text.h"
#include "controller/member/member_controller.h"
#include "controller/member/member_workbook.h"
#include "service/member/member_export.h"
#include "service/member/member_import_book.h"
#include "service/member/member_workbook.h"

namespace tellam::controller {

using service::FileTimeStamp;

Result<infra::session::Session> MemberController::RequireFileDialogs() const {
    auto session = TL_TRY(guard_->RequireLogin());
    if (!windows_ || !windows_->AppExists() || !files_.dialogs) return Fail(ErrAppNotReady);
    return session;
}

base::Clock::TimePoint MemberController::Now() const {
    TL_ASSERT(files_.clock != nullptr);
    return files_.clock->Now();
}

Result<MemberExportResponse> MemberController::ExportExcel(MemberExportRequest req) const {
    TL_TRY(guard_->RequireLogin());
    TL_CHECK(validator_->Validate(req));
    req.Keyword = base::TrimSpace(req.Keyword);
    auto members = TL_TRY(members_->ListAll(req));
    if (members.empty()) return MemberExportResponse{};
    TL_TRY(RequireFileDialogs());
    // Contact data leaves the program only in full for an account that may
    // see it, as stored now: a cashier's export is masked as the pages are.
    const auto account = TL_TRY(guard_->CurrentAccount());
    const auto contacts = account.CanViewMemberContact ? service::ContactView::Full : service::ContactView::Masked;
    auto choice = TL_TRY(ChooseSaveFile(*files_.dialogs, "选择会员导出文件保存位置",
                                        "会员导出_" + FileTimeStamp(Now()) + ".xlsx"));
    if (choice.Cancelled) return MemberExportResponse{.Canceled = true};
    return service::ExportMembers(members, choice.Path, contacts);
}

Result<MemberFileResult> MemberController::DownloadImportTemplate() const {
    TL_TRY(RequireFileDialogs());
    auto choice = TL_TRY(ChooseSaveFile(*files_.dialogs, "选择导入模板保存位置", "会员导入模板.xlsx"));
    if (choice.Cancelled) return MemberFileResult{.Canceled = true};
    return service::SaveImportTemplate(choice.Path);
}

Result<MemberImportResponse> MemberController::ImportMembers() const {
    auto session = TL_TRY(RequireFileDialogs());
    OpenFileOptions open;
    open.Title = "选择要导入的会员文件";
    open.Filters = {ExcelFilter()};
    open.CanChooseFiles = true;
    open.CanChooseDirectories = false;
    open.CanCreateDirectories = true;
    auto prompt = files_.dialogs->OpenFile(open);
    auto choice = TL_TRY(PromptSingleFile(*prompt));
    if (choice.Cancelled) return MemberImportResponse{.Canceled = true};
    auto run = TL_TRY(members_->ImportWorkbook(choice.Path, *validator_, session.AdminID));
    if (run.answer.Failed == 0) return std::move(run.answer);
    // The members of the good rows are created by now; a failure from here
    // on is still the method's error, and the page reloads its list on it.
    auto report = TL_TRY(ChooseSaveFile(*files_.dialogs, "导入存在失败行，请保存结果报告",
                                        "会员导入结果_" + FileTimeStamp(Now()) + ".xlsx"));
    return service::SaveImportReport(std::move(run),
                                     report.Cancelled ? std::nullopt : std::optional<std::string>(report.Path));
}

}  // namespace tellam::controller
