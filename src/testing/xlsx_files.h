#pragma once

// Workbooks for tests, zipped by hand: each part's XML as the test gives it.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/xlsx/xlsx_reader.h"

namespace tellam::testing {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// The first sheet of a workbook as our reader reads it; an empty sheet
// (with a test failure) when the file cannot be read.
platform::xlsx::Sheet ReadFirstSheet(const std::filesystem::path& path);

// Writes a zip archive of these entries (name, content), deflated.
void WriteZip(const std::filesystem::path& path, const ZipEntries& entries);

// The text of one entry of a zip archive; empty (with a test failure) when
// it is missing.
std::string ReadZipEntry(const std::filesystem::path& path, const std::string& name);

// The parts of a minimal workbook whose one sheet, "Sheet1" at
// xl/worksheets/sheet1.xml, holds `sheetData` (the rows' XML); shared
// strings and styles are added when given (the inner XML of <sst> and the
// whole <styleSheet>).
ZipEntries MinimalWorkbook(const std::string& sheetData, const std::string& sharedStrings = {},
                           const std::string& styles = {});

}  // namespace tellam::testing
