#pragma once

// The file dialogs of the workbooks: the Excel filter and the choice of a
// file to save.

#include <string>

#include "base/error.h"
#include "controller/file_prompt.h"

namespace tellam::controller {

// The one filter of every workbook dialog.
FileFilter ExcelFilter();

// A save dialog with the Excel filter, allowed to create folders; the
// chosen path with the suffix rule applied.
[[nodiscard]] Result<FileChoice> ChooseSaveFile(FileDialogs& dialogs, std::string message, std::string defaultName);

}  // namespace tellam::controller
