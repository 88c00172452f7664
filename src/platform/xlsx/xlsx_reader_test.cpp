/*
 * Runs the reader over workbooks written by libxlsxwriter, over hand-built zip entries and over
 * broken or oversized files, and checks the writer by reading its output back. Each test works in
 * its own TempDir and often writes one path again and again, so every file must be finished before
 * it is opened. ReadBack serves the cases that should succeed; the refusals call Open and
 * FirstSheet themselves, because which of the two fails is part of what they check.
 */
#include "platform/xlsx/xlsx_reader.h"

#include <gtest/gtest.h>

#include <fstream>

#include <xlsxwriter.h>

#include "platform/xlsx/xlsx_writer.h"
#include "testing/temp_dir.h"
#include "testing/xlsx_files.h"

namespace tellam::platform::xlsx {
namespace {

using tellam::testing::MinimalWorkbook;
using tellam::testing::TempDir;
using tellam::testing::WriteZip;
using Cells = std::vector<std::string>;

// Opens with the default limits. It uses EXPECT and returns an empty sheet on failure, because
// ASSERT can only be used in functions that return void; the caller's own checks then fail as
// well.
Sheet ReadBack(const std::filesystem::path& path) {
    auto book = Workbook::Open(path);
    EXPECT_TRUE(book) << book.error().LogText();
    if (!book) return {};
    auto sheet = (*book)->FirstSheet();
    EXPECT_TRUE(sheet) << sheet.error().LogText();
    return sheet ? *sheet : Sheet{};
}

// What libxlsxwriter writes, in its streaming mode (inline strings) and in
// its normal one (shared strings): texts, a phone typed as a number, dates
// through their formats, a boolean, a formula's cached value, a gap.
TEST(XlsxReader, ReadsWhatLibxlsxwriterWrites) {
    TempDir dir;
    for (bool streaming : {true, false}) {
        const auto path = dir.path() / (streaming ? "streaming.xlsx" : "shared.xlsx");
        // Zeroed first, so the options not set here keep the library's defaults.
        lxw_workbook_options options{};
        options.constant_memory = streaming ? LXW_TRUE : LXW_FALSE;
        lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
        ASSERT_NE(wb, nullptr);
        lxw_worksheet* ws = workbook_add_worksheet(wb, "会员导入");
        // A second sheet, so that the test would notice if the reader took the last one instead of
        // the first.
        workbook_add_worksheet(wb, "第二页");
        lxw_format* iso = workbook_add_format(wb);
        format_set_num_format(iso, "yyyy-mm-dd");
        lxw_format* slash = workbook_add_format(wb);
        format_set_num_format(slash, "yyyy/m/d");
        lxw_format* builtin = workbook_add_format(wb);
        // Built-in id 14 is set without a code of its own, so the reader has to supply one; the
        // two formats above carry custom codes.
        format_set_num_format_index(builtin, 14);
        // The library counts rows and columns from 0, while Sheet counts rows from 1. Cells are
        // written row by row because constant-memory mode flushes a row once a later one begins.
        worksheet_write_string(ws, 0, 0, "昵称", nullptr);
        worksheet_write_string(ws, 0, 1, "=SUM(1,2)", nullptr);  // a text, never a formula
        // Has no format, so the General way must show all eleven digits without an exponent.
        worksheet_write_number(ws, 1, 0, 13800000001.0, nullptr);
        worksheet_write_number(ws, 1, 1, 32874, iso);
        worksheet_write_number(ws, 1, 2, 32874, slash);
        worksheet_write_number(ws, 1, 3, 32874, builtin);
        worksheet_write_boolean(ws, 1, 4, 1, nullptr);
        // The library does not calculate; the 2 passed here is stored as the result, and that is
        // what the reader shows.
        worksheet_write_formula_num(ws, 1, 5, "=1+1", nullptr, 2);
        worksheet_write_number(ws, 1, 6, -12.5, nullptr);
        worksheet_write_string(ws, 3, 2, "  留白  ", nullptr);
        // Closing writes the file and frees the workbook with its sheets and formats, so reading
        // can only start after it.
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

        Sheet s = ReadBack(path);
        SCOPED_TRACE(streaming ? "streaming" : "shared strings");
        EXPECT_EQ(s.Name(), "会员导入");
        // Rows 0, 1 and 3 were written, which are rows 1, 2 and 4 to the reader. Row 3 is a gap
        // and row 5 lies beyond the end; both must read as empty.
        EXPECT_EQ(s.LastRow(), 4);
        EXPECT_EQ(s.At(1).Cells(3), (Cells{"昵称", "=SUM(1,2)", ""}));
        EXPECT_EQ(s.At(2).Cells(7), (Cells{"13800000001", "1990-01-01", "1990/1/1", "1990/1/1", "TRUE", "2", "-12.5"}));
        EXPECT_TRUE(s.At(3).Empty());
        EXPECT_EQ(s.At(4).Cell(2), "  留白  ");
        EXPECT_TRUE(s.At(5).Empty());
    }
}

// Parts another program may write: an absolute target for the sheet in a
// folder of its own, namespace prefixes, rich runs with phonetic guides,
// styles with a custom date format, the 1904 date system, cells without
// references.
TEST(XlsxReader, FollowsRelationsAndReadsEveryKindOfCell) {
    TempDir dir;
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The sheet listed first has the higher sheetId and the later relationship, so choosing by
    // either order would read the 9 in other.xml. The second row and its cells carry no references
    // and must be counted on from row 1 and from column A.
    testing::ZipEntries entries = {
        {"_rels/.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                        R"(<Relationship Id="a" Type=")" + rel + R"(/officeDocument" Target="/book/main.xml"/></Relationships>)"},
        {"book/main.xml", "<x:workbook xmlns:x=\"" + ns + "\" xmlns:r=\"" + rel + "\"><x:workbookPr date1904=\"1\"/>"
                          "<x:sheets><x:sheet name=\"成员\" sheetId=\"7\" r:id=\"s7\"/><x:sheet name=\"其他\" sheetId=\"1\" r:id=\"s1\"/></x:sheets></x:workbook>"},
        {"book/_rels/main.xml.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                                     R"(<Relationship Id="s1" Type=")" + rel + R"(/worksheet" Target="sheets/other.xml"/>)"
                                     R"(<Relationship Id="s7" Type=")" + rel + R"(/worksheet" Target="/book/sheets/members.xml"/>)"
                                     R"(<Relationship Id="t" Type=")" + rel + R"(/sharedStrings" Target="../book/./strings.xml"/>)"
                                     R"(<Relationship Id="y" Type=")" + rel + R"(/styles" Target="styles.xml"/></Relationships>)"},
        {"book/strings.xml", "<x:sst xmlns:x=\"" + ns + "\"><x:si><x:t>张先生</x:t></x:si>"
                             "<x:si><x:r><x:t>王</x:t></x:r><x:r><x:rPr><x:b/></x:rPr><x:t>小明</x:t></x:r>"
                             "<x:rPh sb=\"0\" eb=\"1\"><x:t>ワン</x:t></x:rPh></x:si><x:si><x:t>a_x000D_b</x:t></x:si></x:sst>"},
        {"book/styles.xml", "<styleSheet xmlns=\"" + ns + "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
                            "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"49\"/></cellXfs></styleSheet>"},
        {"book/sheets/other.xml", "<worksheet xmlns=\"" + ns + "\"><sheetData><row r=\"1\"><c><v>9</v></c></row></sheetData></worksheet>"},
        {"book/sheets/members.xml",
         "<x:worksheet xmlns:x=\"" + ns + "\"><x:sheetData>"
         "<x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c><x:c r=\"C1\" t=\"s\"><x:v>1</x:v></x:c></x:row>"
         "<x:row><x:c t=\"inlineStr\"><x:is><x:r><x:t>内</x:t></x:r><x:r><x:t xml:space=\"preserve\"> 联</x:t></x:r></x:is></x:c>"
         "<x:c s=\"1\"><x:v>31412</x:v></x:c><x:c t=\"b\"><x:v>0</x:v></x:c><x:c t=\"str\"><x:f>A1&amp;\"\"</x:f><x:v>张先生</x:v></x:c>"
         "<x:c t=\"e\"><x:v>#DIV/0!</x:v></x:c><x:c s=\"2\"><x:v>1.5</x:v></x:c><x:c t=\"s\"><x:v>2</x:v></x:c></x:row>"
         "</x:sheetData></x:worksheet>"},
    };
    WriteZip(dir.path() / "other.xlsx", entries);
    Sheet s = ReadBack(dir.path() / "other.xlsx");
    EXPECT_EQ(s.Name(), "成员");
    // Column B is not in the file and reads as empty. The second string joins its two runs and
    // leaves out the phonetic text.
    EXPECT_EQ(s.At(1).Cells(3), (Cells{"张先生", "", "王小明"}));
    // 31412 is 1990-01-01 only in the 1904 system; the 1900 system counts the same day as 32874,
    // which is 1462 more. Style 1 leads to custom id 164 and thus to the date format.
    EXPECT_EQ(s.At(2).Cells(7), (Cells{"内 联", "1990-01-01", "FALSE", "张先生", "#DIV/0!", "1.5", "a\rb"}));
}

// The messages are compared as whole texts, so a changed wording in the reader has to be changed
// here too.
TEST(XlsxReader, RefusesWhatIsNoWorkbookOrCannotBeRead) {
    TempDir dir;
    const auto path = dir.path() / "x.xlsx";
    struct Case {
        const char* what;
        testing::ZipEntries entries;
        const char* text;
    };
    auto noSheets = MinimalWorkbook("");
    // Relies on MinimalWorkbook placing the workbook part at index 1, just as the DOCTYPE case
    // below relies on the sheet being at index 3.
    noSheets[1].second = "<workbook><sheets/></workbook>";
    // The first case has no root relationships, so the reader falls back to the usual workbook
    // name and reports that one missing. The last leaves a c element unclosed, which already fails
    // in Open because the sheet is parsed there.
    std::vector<Case> cases = {
        {"no workbook part", {{"hello.txt", "hi"}}, "工作簿缺少部件 xl/workbook.xml"},
        {"no sheet", noSheets, "工作簿中没有工作表"},
        {"bad XML", MinimalWorkbook("<row><c><v>1</v></row>"), "工作簿部件 xl/worksheets/sheet1.xml 不是有效的 XML"},
    };
    for (const auto& c : cases) {
        WriteZip(path, c.entries);
        auto book = Workbook::Open(path);
        ASSERT_FALSE(book) << c.what;
        EXPECT_EQ(book.error().Text(), c.text) << c.what;
    }
    {
        // The temporary stream is destroyed at the end of the statement, so the text is on disk
        // before Open looks at it.
        std::ofstream(path, std::ios::trunc) << "not a zip";
        auto book = Workbook::Open(path);
        ASSERT_FALSE(book);
        EXPECT_EQ(book.error().Text(), "文件不是有效的 XLSX 工作簿");
        // A missing file has a message of its own, apart from a file that is there but is no zip.
        EXPECT_EQ(Workbook::Open(dir.path() / "missing.xlsx").error().Text(), "文件不存在");
    }
    // Open succeeds; the sheet's cells are what cannot be read.
    const std::pair<std::string, std::string> sheets[] = {
        {"<row r=\"1\"><c t=\"s\"><v>5</v></c></row>", "第 1 行引用了不存在的共享字符串"},
        {"<row r=\"2\"/><row r=\"1\"/>", "工作表的行顺序无效"},
        {"<row r=\"0\"/>", "工作表的行号“0”无效"},
        {"<row r=\"1\"><c r=\"B2\"><v>1</v></c></row>", "第 1 行的单元格位置“B2”无效"},
        {"<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>", "第 1 行的单元格位置“XFE1”无效"},
    };
    // The cases in turn: an index past the string table, row 1 after row 2, a row below 1, a cell
    // naming row 2 inside row 1, and column XFE, which is number 16385 and so one past the last.
    for (const auto& [xml, text] : sheets) {
        WriteZip(path, MinimalWorkbook(xml));
        auto book = Workbook::Open(path);
        // Shows that the error belongs to FirstSheet: these sheets are well-formed XML and pass
        // Open.
        ASSERT_TRUE(book) << xml;
        auto sheet = (*book)->FirstSheet();
        ASSERT_FALSE(sheet) << xml;
        EXPECT_EQ(sheet.error().Text(), text);
    }
}

// A crafted file must not exhaust memory or time: parts that expand beyond
// the cap and documents declaring a DOCTYPE are refused before parsing.
TEST(XlsxReader, RefusesCraftedParts) {
    TempDir dir;
    const auto path = dir.path() / "crafted.xlsx";
    // Zeros compress about a thousand to one: a small file that expands far.
    auto bomb = MinimalWorkbook("<row r=\"1\"><c t=\"inlineStr\"><is><t>" + std::string(4 << 20, '0') + "</t></is></c></row>");
    WriteZip(path, bomb);
    // Makes sure the file really is small: 4 MiB of sheet text must pack into less than 64 KiB, or
    // the test would not show expansion.
    EXPECT_LT(std::filesystem::file_size(path), 64u << 10);
    ReadLimits small;
    // 1 MiB, a quarter of what the sheet expands to.
    small.maxPartBytes = 1 << 20;
    auto refused = Workbook::Open(path, small);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Is(ErrPartTooLarge));
    // The same parts under the total cap: each part fits, all together do not.
    ReadLimits total;
    // The part cap stays at its default of 160 MiB, so the sheet passes that one and runs into the
    // 2 MiB total instead.
    total.maxTotalBytes = 2 << 20;
    EXPECT_TRUE(Workbook::Open(path, total).error().Is(ErrPartTooLarge));
    // The same file opens with the default limits, so the two refusals above come from the caps
    // and not from its content.
    EXPECT_TRUE(Workbook::Open(path)) << "the default limits read it";

    auto laughs = MinimalWorkbook("<row r=\"1\"><c t=\"inlineStr\"><is><t>&lol9;</t></is></c></row>");
    // Puts the declaration in front of the sheet's root element and drops whatever stood before
    // it. &lol9; is not declared, but pugixml leaves unknown entities as text, so the parse
    // succeeds and the DOCTYPE check is what refuses the part.
    laughs[3].second = "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;\">]>" +
                       laughs[3].second.substr(laughs[3].second.find("<worksheet"));
    WriteZip(path, laughs);
    auto doctype = Workbook::Open(path);
    ASSERT_FALSE(doctype);
    EXPECT_TRUE(doctype.error().Is(ErrDoctype));
}

// A failed write leaves no file where the operator chose to save and keeps
// the one that was there.
TEST(XlsxWriter, SavesWholeOrLeavesTheTargetAlone) {
    TempDir dir;
    const auto target = dir.path() / "out.xlsx";
    {
        // Each writer lives in its own block, so it is destroyed before the file is read back.
        auto w = WorkbookWriter::Create(target);
        ASSERT_TRUE(w);
        auto ws = (*w)->AddWorksheet();
        ASSERT_TRUE(ws);
        ws->WriteText(0, 0, "好", {});
        ASSERT_TRUE((*w)->Save());
    }
    EXPECT_EQ(ReadBack(target).At(1).Cell(0), "好");
    {
        auto w = WorkbookWriter::Create(target);
        ASSERT_TRUE(w);
        auto ws = (*w)->AddWorksheet();
        ASSERT_TRUE(ws);
        ws->WriteText(0, 0, "半途", {});
        // dropped without Save: an error path of a caller
    }
    // Still the first text: the second writer was dropped without Save, so the target must not
    // have changed.
    EXPECT_EQ(ReadBack(target).At(1).Cell(0), "好");
    // Create succeeds even though the folder does not exist; the error only shows when Save has to
    // put the file there.
    auto w = WorkbookWriter::Create(dir.path() / "no-such-folder" / "x.xlsx");
    ASSERT_TRUE(w);
    ASSERT_TRUE((*w)->AddWorksheet());
    auto saved = (*w)->Save();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().Text(), "无法创建文件（没有写入权限，或文件正被其他程序占用）");
    int left = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++left;
    // The one entry is out.xlsx. A leftover from the dropped writer, or a newly made
    // "no-such-folder", would raise the count.
    EXPECT_EQ(left, 1) << "no temporary file is left behind";
}

}  // namespace
}  // namespace tellam::platform::xlsx
