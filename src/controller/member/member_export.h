#pragma once

#include <string>
#include <variant>
#include <vector>

#include "base/error.h"
#include "model/member.h"

namespace tellam::controller {

// Whether an export shows members' phones and WeChat ids in full or masked.
enum class ContactView { Full, Masked };

// A cell of the export: a text, or a number (ids, yuan, points).
using ExportCell = std::variant<std::string, double>;

// "男", "女", "保密" for the three genders; empty for anything else.
std::string GenderLabel(std::string_view gender);

// The 15 cells of one member's row.
std::vector<ExportCell> memberExportRow(const model::Member& m, ContactView contacts);

// One sheet, "Sheet1": the 15 headers, then one row per member in the order
// given. Saving fails with "保存导出文件失败: %w".
[[nodiscard]] Status writeMembersXLSX(const std::vector<model::Member>& members, const std::string& path,
                                      ContactView contacts);

}  // namespace tellam::controller
