#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <variant>

#include "base/error.h"

// The library's handles, named only: callers write through the types below
// and never include the library themselves.
struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// Writing a workbook with libxlsxwriter in its streaming (constant memory)
// mode. The workbook goes to a temporary file beside the target and is
// renamed over it only once it is complete, so a failed write never leaves a
// half-written file where the operator chose to save, nor destroys the file
// that was there.
namespace tellam::platform::xlsx {

// How a cell looks, as far as the program's workbooks style cells. Its text
// is always centred vertically.
struct CellStyle {
    // The library's "unset"; black is 0x1000000 to tell it apart.
    static constexpr std::uint32_t kNoColour = 0;
    enum class Align { Left, Centre, Right };

    std::string font = {};        // empty: the workbook's default font
    double size = 0;              // in points; 0: the default size
    bool bold = false;
    std::uint32_t colour = kNoColour;  // of the text, 0xRRGGBB
    std::uint32_t fill = kNoColour;    // a solid background, 0xRRGGBB
    Align align = Align::Centre;
    bool wrap = false;
    bool border = false;               // a thin border on every side
    std::uint32_t borderColour = kNoColour;
    std::string numberFormat = {};     // empty: General ("#,##0.00" for money)
};

// A cell style of one workbook, as AddCellStyle hands it out; a default
// one is the workbook's default look.
class Style {
public:
    Style() = default;

private:
    friend class WorkbookWriter;
    friend class Worksheet;
    explicit Style(lxw_format* format) : format_(format) {}
    lxw_format* format_ = nullptr;
};

// How a sheet prints.
struct PrintSetup {
    int paper = 0;  // Excel's paper index (9: A4); 0 leaves the printer's default
    bool portrait = true;
    // The pages the print is fitted to across and down; 0 for as many as it
    // takes. Both 0: printed at its size.
    std::uint16_t fitWidth = 0;
    std::uint16_t fitHeight = 0;
    // In inches; a negative margin keeps Excel's default.
    double marginLeft = -1, marginRight = -1, marginTop = -1, marginBottom = -1;
    std::string footer = {};   // Excel's header and footer codes ("&P", "&N", …)
    double footerMargin = -1;  // inches from the paper's edge
    bool centreHorizontally = false;
    bool hideGridlines = false;
};

// A cell's value. A text is always written as a text: a nickname "=1+1"
// stays the text it is, never a formula.
using CellValue = std::variant<std::string, double>;

// A sheet of a workbook in streaming mode: rows are written strictly
// downwards, and a row's height is set before its cells. Rows and columns
// count from 0. The single-cell writes do not report a failure, which is of
// no consequence beyond the cell; WriteRow does, for a sheet whose every
// cell is data.
class Worksheet {
public:
    void SetRowHeight(std::uint32_t row, double height);
    void SetColumnWidth(std::uint16_t column, double width);
    // Keeps the rows above `row` and the columns left of `column` in view
    // while the rest scrolls.
    void FreezePanes(std::uint32_t row, std::uint16_t column);
    // The cells of `row` from column 0, each in `style`; the first cell the
    // library refuses ends the row with the library's reason.
    [[nodiscard]] Status WriteRow(std::uint32_t row, std::span<const CellValue> cells, Style style = {});
    void WriteText(std::uint32_t row, std::uint16_t column, const std::string& text, Style style);
    void WriteNumber(std::uint32_t row, std::uint16_t column, double value, Style style);
    // A cell with a style and no value.
    void WriteBlank(std::uint32_t row, std::uint16_t column, Style style);
    // One cell over the range with the text, the others blank in the style.
    void MergeText(std::uint32_t firstRow, std::uint16_t firstColumn, std::uint32_t lastRow,
                   std::uint16_t lastColumn, const std::string& text, Style style);
    void SetPrintSetup(const PrintSetup& setup);
    // The print area and the rows repeated on every printed page. Both are
    // kept as Excel's built-in names of this sheet ("_xlnm.Print_Area" and
    // "_xlnm.Print_Titles" with the sheet's scope), the form Excel itself
    // writes and reads for them.
    void SetPrintArea(std::uint32_t firstRow, std::uint16_t firstColumn, std::uint32_t lastRow,
                      std::uint16_t lastColumn);
    void RepeatRows(std::uint32_t firstRow, std::uint32_t lastRow);

private:
    friend class WorkbookWriter;
    explicit Worksheet(lxw_worksheet* sheet) : sheet_(sheet) {}
    lxw_worksheet* sheet_;
};

class WorkbookWriter {
public:
    // Closes and discards a workbook that was not saved.
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    // A new workbook in streaming mode that Save writes to `path`; null on
    // failure (the library could not allocate it).
    [[nodiscard]] static Result<std::unique_ptr<WorkbookWriter>> Create(const std::filesystem::path& path);

    // A cell style of the workbook, which owns it.
    [[nodiscard]] Result<Style> AddCellStyle(const CellStyle& style);
    // Adds a sheet: `name` empty gives the default name ("Sheet1", ...). A
    // sheet the library refuses (an invalid name, no temporary file) is
    // "创建工作表失败".
    [[nodiscard]] Result<Worksheet> AddWorksheet(const std::string& name = {});

    // Writes the workbook and puts it at the target path, replacing a file
    // of that name. Whatever happens, the workbook is closed afterwards.
    [[nodiscard]] Status Save();

private:
    WorkbookWriter(std::filesystem::path target, std::filesystem::path temporary, lxw_workbook* book)
        : target_(std::move(target)), temporary_(std::move(temporary)), book_(book) {}

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    lxw_workbook* book_ = nullptr;
};

}  // namespace tellam::platform::xlsx
