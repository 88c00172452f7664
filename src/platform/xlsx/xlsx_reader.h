#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"

// Reads the cells of an XLSX workbook's first sheet as the texts the
// spreadsheet shows for them. The workbook is an outside file (a member list
// from another program, or a crafted one): every part is read with a cap on
// its expanded size, and a part that declares a DOCTYPE is refused, so that
// neither a zip bomb nor entity expansion can exhaust memory or time.
namespace tellam::platform::xlsx {

inline const Error ErrPartTooLarge = Error::New("工作簿内容超出可读取的大小");
inline const Error ErrDoctype = Error::New("工作簿含有不允许的文档类型声明（DOCTYPE）");

struct ReadLimits {
    // The expanded size of one part and of all parts read together. A sheet
    // of 100,000 members is about 40 MiB; these are far above any real file.
    uint64_t maxPartBytes = 160ull << 20;
    uint64_t maxTotalBytes = 320ull << 20;
};

// One row of a sheet: its cells by column index (0 = column A), only the
// cells the sheet holds, in column order.
class Row {
public:
    Row() = default;
    explicit Row(int64_t number) : number_(number) {}

    int64_t Number() const { return number_; }
    // The text of column `index`; empty for a cell the sheet does not hold.
    const std::string& Cell(size_t index) const;
    // The first `count` cells, missing ones empty.
    std::vector<std::string> Cells(size_t count) const;
    bool Empty() const { return cells_.empty(); }

    void Set(uint32_t column, std::string text);

private:
    int64_t number_ = 0;
    std::vector<std::pair<uint32_t, std::string>> cells_;
};

// The rows of the first sheet, in row order; rows the sheet does not hold
// (gaps) read as empty rows.
class Sheet {
public:
    // Number of the last row the sheet holds; 0 when it holds none.
    int64_t LastRow() const { return rows_.empty() ? 0 : rows_.back().Number(); }
    // Row `number` (from 1); an empty row for a gap or beyond the last.
    const Row& At(int64_t number) const;
    const std::string& Name() const { return name_; }

    void SetName(std::string name) { name_ = std::move(name); }
    // Rows are added in increasing order.
    [[nodiscard]] Status Add(Row row);

private:
    std::string name_;
    std::vector<Row> rows_;
    Row empty_;
};

// A workbook opened and checked: its first sheet found through the workbook
// and its relationships, its shared strings and number formats read.
class Workbook {
public:
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Fails when the file is not a readable workbook, a part is too large
    // (ErrPartTooLarge) or declares a DOCTYPE (ErrDoctype). The file is
    // closed before this returns.
    [[nodiscard]] static Result<std::unique_ptr<Workbook>> Open(const std::filesystem::path& path,
                                                                ReadLimits limits = {});

    // The first sheet's rows with their cells rendered.
    [[nodiscard]] Result<Sheet> FirstSheet() const;

private:
    struct Parts;
    explicit Workbook(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace tellam::platform::xlsx
