/*
 * Reads a member workbook into drafts, imports the usable ones and writes the template and the
 * result report. ImportWorkbook runs the path from file to answer: readMemberImport checks the
 * headers and turns rows into drafts through normalizeImportRow, Import creates the members, and
 * the results are joined back to the report lines. SaveImportReport comes afterwards and takes
 * that run over. A draft with a non-empty preErr is reported but never handed to Import.
 */
#include "service/member/member_import_book.h"

#include <fmt/format.h>

#include "base/text.h"
#include "base/validation_error.h"
#include "service/member/member_service.h"
#include "service/member/member_workbook.h"

namespace tellam::service {

namespace {

using base::TrimSpace;

// The rules a row's texts are held to, with the labels its reasons name.
struct ImportRowCheck {
    // Filled by position in normalizeImportRow, so the field order here must match the values
    // passed there.
    std::string Nickname;
    std::string Phone;
    std::string Birthday;
    std::string Remark;

    static constexpr auto Schema() {
        using R = ImportRowCheck;
        namespace v = infra::validator;
        // The phone rule has no "omitempty": an empty phone is refused with its own message before
        // this check runs.
        return v::Record<R>("ImportRowCheck", v::Field("Nickname", &R::Nickname, "nickname", "omitempty,max=50", "昵称"),
                            v::Field("Phone", &R::Phone, "phone", "phone", "手机号"),
                            v::Field("Birthday", &R::Birthday, "birthday", "omitempty,datetime=YYYY-MM-DD", "生日"),
                            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"));
    }
};

// The titles come from the same array the header check compares with, so a written template
// matches what the reader expects.
constexpr std::array<Column, 6> kTemplateColumns = {{
    {kImportHeaders[0], 24},
    {kImportHeaders[1], 16},
    {kImportHeaders[2], 10},
    {kImportHeaders[3], 12},
    {kImportHeaders[4], 18},
    {kImportHeaders[5], 40},
}};

// Must stay in step with the cells built in writeImportReportXLSX, which are matched by position.
constexpr std::array<Column, 9> kReportColumns = {{
    {"行号", 8},
    {"昵称", 20},
    {"手机号", 16},
    {"性别", 10},
    {"生日", 12},
    {"会员等级", 18},
    {"备注", 36},
    {"导入状态", 10},
    {"失败原因", 40},
}};

// An empty entry leaves a blank row on the sheet. The lengths 50 and 255 repeat the limits in
// ImportRowCheck and have to change with them.
constexpr std::array<std::string_view, 12> kInstructions = {
    "会员导入填写说明",
    "",
    "1. 不要改动或删除第 1 行表头，表头名称与顺序须与模板一致。",
    "2. 手机号为必填，须为 1 开头的 11 位数字，且不能与已有会员重复。",
    "3. 性别可填：男 / 女 / 保密；留空默认“保密”。",
    "4. 生日格式为 YYYY-MM-DD，如 1990-01-01；留空表示未填写。",
    "5. 会员等级填等级名称，如“普通会员”；留空默认落到最低基础等级。",
    "6. 昵称不超过 50 字，备注不超过 255 字。",
    "7. 从第 2 行起逐行填写，一行一位会员；某行有问题不会影响其它行导入。",
    "8. 示例行：张先生, 13800000001, 男, 1990-01-01, 普通会员, 老客户",
    "",
    "说明 sheet 不会被导入，仅用于查阅。",
};

// "male" for "男" or "male", and so on; empty for anything else.
model::Gender GenderOf(std::string_view text) {
    // Names and values are parallel arrays, so one index serves for both.
    for (size_t i = 0; i < model::Gender::kValues.size(); ++i) {
        if (text == model::Gender::kNames[i] || text == model::Gender::kValues[i]) {
            return model::Gender(model::Gender::kValues[i]);
        }
    }
    return model::Gender("");
}

}  // namespace

// A row that is too short is padded with empty texts and so fails. Cells beyond the expected
// headers are not looked at.
bool importHeadersMatch(const std::vector<std::string>& cells) {
    for (size_t i = 0; i < kImportHeaders.size(); ++i) {
        const std::string cell = i < cells.size() ? TrimSpace(cells[i]) : std::string();
        if (cell != kImportHeaders[i]) return false;
    }
    return true;
}

// The first part of the pair is true for a blank row and tells the reader to stop; otherwise the
// draft holds the trimmed texts, with preErr set if a rule failed. The texts are copied before the
// checks, so a refused row can still be shown in the report.
std::pair<bool, ImportRowDraft> normalizeImportRow(const std::vector<std::string>& cells, int64_t rowNo,
                                                   const infra::validator::Validator& validator) {
    std::array<std::string, 6> t;
    bool blank = true;
    for (size_t i = 0; i < t.size(); ++i) {
        t[i] = i < cells.size() ? TrimSpace(cells[i]) : std::string();
        blank = blank && t[i].empty();
    }
    ImportRowDraft d;
    if (blank) return {true, d};
    d.row.RowNo = rowNo;
    d.row.Nickname = t[0];
    d.row.Phone = t[1];
    d.row.Birthday = t[3];
    d.row.LevelName = t[4];
    d.row.Remark = t[5];
    if (d.row.Phone.empty()) {
        d.preErr = "手机号不能为空";
        return {false, d};
    }
    if (!t[2].empty()) {
        d.row.Gender = GenderOf(t[2]);
        // Only a filled cell gets here, so an empty gender means the text was not recognised; a
        // blank cell skips this and stays valid.
        if (d.row.Gender.empty()) {
            d.preErr = "性别须填写“男/女/保密”或留空";
            return {false, d};
        }
    }
    auto checked = validator.Validate(ImportRowCheck{d.row.Nickname, d.row.Phone, d.row.Birthday, d.row.Remark});
    if (!checked) {
        const auto* v = checked.error().As<base::ValidationError>();
        // Shows the first broken rule only, or the full error text if the failure carries no rule
        // messages.
        d.preErr = v && !v->Errors.empty() ? v->Errors.front().Message : checked.error().Text();
    }
    return {false, d};
}

Result<std::vector<ImportRowDraft>> readMemberImport(const std::filesystem::path& path,
                                                     const infra::validator::Validator& validator,
                                                     platform::xlsx::ReadLimits limits) {
    auto book = platform::xlsx::Workbook::Open(path, limits);
    if (!book) return Fail(Error::Wrap("无法打开导入文件", book.error()));
    auto sheet = (*book)->FirstSheet();
    if (!sheet) return Fail(Error::Wrap("读取导入文件失败", sheet.error()));
    // No rows at all is told apart from wrong headers. A sheet with just the header row passes and
    // gives an empty list.
    if (sheet->LastRow() == 0) return Fail(ErrImportEmpty);
    if (!importHeadersMatch(sheet->At(1).Cells(kImportHeaders.size()))) return Fail(ErrImportHeaders);
    std::vector<ImportRowDraft> out;
    // Reading ends at the first blank row; a gap in the sheet is one too.
    for (int64_t n = 2; n <= sheet->LastRow(); ++n) {
        // The sheet row number goes along so that reasons can point to the user's own row.
        auto [stop, draft] = normalizeImportRow(sheet->At(n).Cells(kImportHeaders.size()), n, validator);
        if (stop) break;
        out.push_back(std::move(draft));
    }
    return out;
}

Status writeImportTemplateXLSX(const std::string& path) {
    auto book = TL_TRY(StartWorkbook(path, "会员导入"));
    TL_CHECK(WriteHeaderRow(*book.writer, book.sheet, kTemplateColumns));
    FinishSheet(book.sheet, kTemplateColumns);
    // Added as the second sheet on purpose: the reader takes the first sheet, so these notes are
    // never imported.
    auto notes = book.writer->AddWorksheet("填写说明");
    if (!notes) return Fail(Error::Wrap("创建填写说明工作表失败", notes.error()));
    for (size_t i = 0; i < kInstructions.size(); ++i) {
        // Skips the write but not the index, so the text at index 2 lands on sheet row 3 and row 2
        // stays blank.
        if (kInstructions[i].empty()) continue;
        const platform::xlsx::CellValue text{std::string(kInstructions[i])};
        TL_CHECK(notes->WriteRow(std::uint32_t(i), {&text, 1}));
    }
    notes->SetColumnWidth(0, 80);
    if (auto saved = book.writer->Save(); !saved) return Fail(Error::Wrap("保存导入模板失败", saved.error()));
    return Ok();
}

Status writeImportReportXLSX(const std::string& path, const std::vector<ImportReportLine>& lines) {
    auto book = TL_TRY(StartWorkbook(path, "导入结果"));
    TL_CHECK(WriteHeaderRow(*book.writer, book.sheet, kReportColumns));
    std::uint32_t row = 1;
    for (const auto& l : lines) {
        using platform::xlsx::CellValue;
        const std::array<CellValue, 9> cells = {
            double(l.rowNo), l.nickname, l.phone, l.gender, l.birthday, l.levelName, l.remark,
            std::string(l.success ? "成功" : "失败"), l.reason};
        if (auto written = book.sheet.WriteRow(row, cells); !written) {
            return Fail(RowWriteError(int64_t(row) + 1, written.error()));
        }
        ++row;
    }
    FinishSheet(book.sheet, kReportColumns);
    if (auto saved = book.writer->Save(); !saved) return Fail(Error::Wrap("保存导入结果报告失败", saved.error()));
    return Ok();
}

Result<MemberFileResult> SaveImportTemplate(const std::string& path) {
    TL_CHECK(writeImportTemplateXLSX(path));
    return MemberFileResult{.Path = path};
}

Result<MemberImportRun> MemberService::ImportWorkbook(const std::filesystem::path& path,
                                                      const infra::validator::Validator& validator,
                                                      uint64_t operatorID) const {
    // Every row is read and checked before the first member is created.
    const auto drafts = TL_TRY(readMemberImport(path, validator));

    MemberImportRun run;
    auto& lines = run.lines;
    std::vector<size_t> importedLine;  // the line of each row handed to the import
    std::vector<MemberImportRow> rows;
    lines.reserve(drafts.size());
    for (const auto& d : drafts) {
        ImportReportLine l;
        l.rowNo = d.row.RowNo;
        l.nickname = d.row.Nickname;
        l.phone = d.row.Phone;
        l.gender = d.row.Gender.Name();
        l.birthday = d.row.Birthday;
        l.levelName = d.row.LevelName;
        l.remark = d.row.Remark;
        if (d.preErr.empty()) {
            // Taken before the line is appended, so the current size is the index this line will
            // get.
            importedLine.push_back(lines.size());
            rows.push_back(d.row);
        } else {
            l.reason = d.preErr;
        }
        lines.push_back(std::move(l));
    }
    // Also called when no row is usable; a failure here ends the run without a report.
    const auto results = TL_TRY(Import(rows, operatorID));
    for (size_t i = 0; i < results.size() && i < importedLine.size(); ++i) {
        lines[importedLine[i]].success = results[i].Success;
        lines[importedLine[i]].reason = results[i].Reason;
    }
    auto& out = run.answer;
    // Each line is counted once below, so the total equals successes plus failures.
    out.Total = static_cast<int64_t>(lines.size());
    for (const auto& l : lines) {
        if (l.success) {
            ++out.Success;
        } else {
            ++out.Failed;
            out.Failures.push_back({l.rowNo, l.phone, l.reason});
        }
    }
    return run;
}

// Takes the run by value and moves the answer out. Without a path the import's answer is still
// returned, only marked as having no report. If writing fails the caller gets that error instead,
// while the members already created remain.
Result<MemberImportResponse> SaveImportReport(MemberImportRun run, const std::optional<std::string>& path) {
    if (!path) {
        run.answer.ReportCanceled = true;
        return std::move(run.answer);
    }
    TL_CHECK(writeImportReportXLSX(*path, run.lines));
    run.answer.ReportPath = *path;
    return std::move(run.answer);
}

}  // namespace tellam::service
