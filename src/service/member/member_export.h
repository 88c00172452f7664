#pragma once

#include <string>
#include <variant>
#include <vector>

#include "base/error.h"
#include "model/member.h"
#include "service/member/member_records.h"

namespace tellam::service {

// Whether an export shows members' phones and WeChat ids in full or masked.
enum class ContactView { Full, Masked };

// A cell of the export: a text, or a number (ids, yuan, points).
using ExportCell = std::variant<std::string, double>;

// The 15 cells of one member's row.
std::vector<ExportCell> memberExportRow(const model::Member& m, ContactView contacts);

// One sheet, "Sheet1": the 15 headers, then one row per member in the order
// given. Saving fails with "保存导出文件失败: %w".
[[nodiscard]] Status writeMembersXLSX(const std::vector<model::Member>& members, const std::string& path,
                                      ContactView contacts);

// The export written to `path`, with its count and path.
[[nodiscard]] Result<MemberExportResponse> ExportMembers(const std::vector<model::Member>& members,
                                                         const std::string& path, ContactView contacts);

}  // namespace tellam::service
