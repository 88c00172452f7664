#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <xlsxwriter.h>

#include "base/error.h"

// Writing a workbook with libxlsxwriter in its streaming (constant memory)
// mode. The workbook goes to a temporary file beside the target and is
// renamed over it only once it is complete, so a failed write never leaves a
// half-written file where the operator chose to save, nor destroys the file
// that was there.
namespace tellam::platform::xlsx {

// A libxlsxwriter failure as an error: its own words for the log, ours for
// the operator.
Error WriterError(lxw_error err);

// How a cell looks, as far as the program's workbooks style cells. Its text
// is always centred vertically.
struct CellStyle {
    static constexpr std::uint32_t kNoColour = LXW_COLOR_UNSET;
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

class WorkbookWriter {
public:
    // Closes and discards a workbook that was not saved.
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    // A new workbook in streaming mode that Save writes to `path`; null on
    // failure (the library could not allocate it).
    [[nodiscard]] static Result<std::unique_ptr<WorkbookWriter>> Create(const std::filesystem::path& path);

    // A cell format of `style`, owned by the workbook.
    [[nodiscard]] Result<lxw_format*> AddStyle(const CellStyle& style);
    // Adds a sheet: `name` empty gives the default name ("Sheet1", ...).
    // Null when the library refuses (an invalid name, no temporary file).
    lxw_worksheet* AddSheet(const std::string& name = {});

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
