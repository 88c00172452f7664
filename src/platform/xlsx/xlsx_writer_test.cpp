#include "platform/xlsx/xlsx_writer.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"
#include "testing/xlsx_files.h"

namespace tellam::platform::xlsx {
namespace {

using tellam::testing::ReadFirstSheet;
using tellam::testing::ReadZipEntry;
using tellam::testing::TempDir;

// A checked row keeps numbers numbers and texts texts (a formula-looking
// text included); a cell the library refuses ends the row with its reason,
// and the cells after it stay unwritten.
TEST(XlsxWriter, WritesRowsAndReportsARefusedCell) {
    TempDir dir;
    const auto path = dir.path() / "rows.xlsx";
    auto w = WorkbookWriter::Create(path);
    ASSERT_TRUE(w);
    auto sheet = (*w)->AddWorksheet("会员");
    ASSERT_TRUE(sheet) << sheet.error().LogText();
    const std::vector<CellValue> first = {7.0, std::string("=1+1"), 12.5};
    ASSERT_TRUE(sheet->WriteRow(0, first));
    const std::vector<CellValue> second = {std::string("前"), std::string(32768, 'x'), std::string("后")};
    auto refused = sheet->WriteRow(1, second);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().Text(), "单元格文字超出长度上限（32767 个字符）");
    sheet->FreezePanes(1, 0);
    ASSERT_TRUE((*w)->Save());

    const Sheet s = ReadFirstSheet(path);
    EXPECT_EQ(s.At(1).Cells(3), (std::vector<std::string>{"7", "=1+1", "12.5"}));
    EXPECT_EQ(s.At(2).Cells(3), (std::vector<std::string>{"前", "", ""}));
    const std::string xml = ReadZipEntry(path, "xl/worksheets/sheet1.xml");
    EXPECT_NE(xml.find(R"(<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/>)"),
              std::string::npos)
        << xml;
    EXPECT_EQ(xml.find("<f>"), std::string::npos) << "no text became a formula";
}

}  // namespace
}  // namespace tellam::platform::xlsx
