#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "infra/validator/validator.h"
#include "platform/xlsx/xlsx_reader.h"
#include "model/enums.h"
#include "service/member/member_import.h"
#include "service/member/member_records.h"

namespace tellam::service {

// The six import columns, in their order.
inline constexpr std::array<std::string_view, 6> kImportHeaders = {"昵称", "手机号", "性别", "生日", "会员等级", "备注"};

inline const Error ErrImportEmpty = Error::New("导入文件为空，缺少表头行");
inline const Error ErrImportHeaders =
    Error::New("表头与导入模板不符，请使用“下载导入模板”生成的模板整理数据");

// One row as read: the row, and the reason it cannot be imported (empty
// when it may be).
struct ImportRowDraft {
    MemberImportRow row;
    std::string preErr;
};

// One line of the import report.
struct ImportReportLine {
    int64_t rowNo = 0;
    std::string nickname;
    std::string phone;
    std::string gender;  // "男", "女", "保密" or empty
    std::string birthday;
    std::string levelName;
    std::string remark;
    bool success = false;
    std::string reason;
};

// Whether row 1 begins with the six import headers (each trimmed); cells
// after the sixth are not looked at.
bool importHeadersMatch(const std::vector<std::string>& cells);

// One data row: true (and nothing to import) when its six cells are all
// blank, which ends the reading.
std::pair<bool, ImportRowDraft> normalizeImportRow(const std::vector<std::string>& cells, int64_t rowNo,
                                                   const infra::validator::Validator& validator);

// The whole first sheet up to its first blank row, every row checked; an
// error means nothing may be imported.
[[nodiscard]] Result<std::vector<ImportRowDraft>> readMemberImport(const std::filesystem::path& path,
                                                                   const infra::validator::Validator& validator,
                                                                   platform::xlsx::ReadLimits limits = {});

[[nodiscard]] Status writeImportTemplateXLSX(const std::string& path);
[[nodiscard]] Status writeImportReportXLSX(const std::string& path, const std::vector<ImportReportLine>& lines);

// The template written to `path`.
[[nodiscard]] Result<MemberFileResult> SaveImportTemplate(const std::string& path);

// An import as far as its answer: the counts and failures, and the report's
// lines, one per row read.
struct MemberImportRun {
    MemberImportResponse answer;
    std::vector<ImportReportLine> lines;
};

// The answer with the report written to `path`, or with the report
// declined when there is no path.
[[nodiscard]] Result<MemberImportResponse> SaveImportReport(MemberImportRun run,
                                                            const std::optional<std::string>& path);

}  // namespace tellam::service
