/*
 * Writes members to a workbook with one header row and one row per member. ExportMembers calls
 * writeMembersXLSX, which starts the book, fills the sheet through memberExportRow and saves at
 * the end; the count and path are answered only after the save succeeded.
 */
#include "service/member/member_export.h"

#include <array>

#include "base/display_text.h"
#include "service/member/member_workbook.h"
#include "infra/masking/masking.h"
#include "model/dates.h"

namespace tellam::service {

namespace {

// The order must match the cells of memberExportRow, which are placed by position alone.
constexpr std::array<Column, 15> kExportColumns = {{
    {"会员编号", 10},
    {"昵称", 20},
    {"手机号", 16},
    {"微信", 16},
    {"性别", 8},
    {"会员等级", 14},
    {"生日", 12},
    {"余额（元）", 12},
    {"累计充值（元）", 14},
    {"累计赠送（元）", 14},
    {"积分", 10},
    {"最后充值时间", 20},
    {"最后消费时间", 20},
    {"创建时间", 20},
    {"备注", 40},
}};

// Turns fen into yuan for display: 12345 becomes 123.45. The result is a floating-point number,
// not meant for further sums.
double Yuan(int64_t fen) { return static_cast<double>(fen) / 100.0; }

std::string OptionalTime(const std::optional<model::TimePoint>& t) {
    return t ? base::FormatLocalSecond(*t) : std::string();
}

}  // namespace

// Missing level, birthday or times give empty texts, so the row keeps its 15 cells and later
// values stay under their headers.
std::vector<ExportCell> memberExportRow(const model::Member& m, ContactView contacts) {
    const bool full = contacts == ContactView::Full;
    return {
        static_cast<double>(m.ID),
        m.Nickname,
        full ? m.Phone : infra::masking::Phone(m.Phone),
        full ? m.WechatID : infra::masking::Wechat(m.WechatID),
        std::string(m.Gender.Name()),
        m.Level ? m.Level->Name : std::string(),
        m.Birthday ? model::FormatDate(*m.Birthday) : std::string(),
        Yuan(m.Balance),
        Yuan(m.TotalRecharge),
        Yuan(m.TotalGift),
        static_cast<double>(m.Points),
        OptionalTime(m.LastRechargeAt),
        OptionalTime(m.LastConsumeAt),
        base::FormatLocalSecond(m.CreatedAt),
        m.Remark,
    };
}

Status writeMembersXLSX(const std::vector<model::Member>& members, const std::string& path, ContactView contacts) {
    auto book = TL_TRY(StartWorkbook(path));
    TL_CHECK(WriteHeaderRow(*book.writer, book.sheet, kExportColumns));
    // Rows count from 0 here and row 0 holds the headers.
    std::uint32_t row = 1;
    for (const auto& m : members) {
        if (auto written = book.sheet.WriteRow(row, memberExportRow(m, contacts)); !written) {
            // Errors name the row as a spreadsheet shows it, counted from 1: index 1 is reported
            // as row 2.
            return Fail(RowWriteError(int64_t(row) + 1, written.error()));
        }
        ++row;
    }
    FinishSheet(book.sheet, kExportColumns);
    if (auto saved = book.writer->Save(); !saved) return Fail(Error::Wrap("保存导出文件失败", saved.error()));
    return Ok();
}

Result<MemberExportResponse> ExportMembers(const std::vector<model::Member>& members, const std::string& path,
                                           ContactView contacts) {
    TL_CHECK(writeMembersXLSX(members, path, contacts));
    return MemberExportResponse{.Count = static_cast<int64_t>(members.size()), .Path = path};
}

}  // namespace tellam::service
