/*
 * Asks for the place to save a workbook and returns the user's choice, a cancelled one included.
 */
#include "controller/member/member_workbook.h"

#include "service/member/member_workbook.h"

namespace tellam::controller {

FileFilter ExcelFilter() { return {"Excel 工作簿", "*.xlsx"}; }

Result<FileChoice> ChooseSaveFile(FileDialogs& dialogs, std::string message, std::string defaultName) {
    SaveFileOptions o;
    o.Message = std::move(message);
    o.DefaultFilename = std::move(defaultName);
    o.Filters = {ExcelFilter()};
    o.CanCreateDirectories = true;
    auto prompt = dialogs.SaveFile(o);
    auto choice = TL_TRY(PromptSingleFile(*prompt));
    // "导出" becomes "导出.xlsx", while "ONE.XLSX" stays as chosen. A cancelled choice has no path to
    // complete.
    if (!choice.Cancelled) choice.Path = service::WithXlsxSuffix(std::move(choice.Path));
    return choice;
}

}  // namespace tellam::controller
