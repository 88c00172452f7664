#pragma once

#include <string>
#include <string_view>

// How a spreadsheet shows a number cell: the value stored in the sheet
// rendered through the cell's number format, so that what a reader gets is
// what the operator saw when they typed it.
namespace tellam::platform::xlsx {

// The code of a built-in number format id (0 to 58), or empty for an id
// without a fixed code (General and the locale-only ids not listed). Date
// and time ids follow the Chinese (zh-CN) forms where the file format
// leaves them to the locale.
std::string_view BuiltinFormatCode(int id);

// Whether a format code shows a date or a time (it has y, m, d, h or s
// outside quoted text, escapes and brackets).
bool IsDateFormat(std::string_view code);

// `value` (the stored text of a number cell) as `code` shows it. General, an
// empty code and anything not understood show the number in the General
// way: an integer without ".0", otherwise up to 15 significant digits,
// never with an exponent. `date1904` is the workbook's date system.
std::string RenderNumber(std::string_view value, std::string_view code, bool date1904 = false);

}  // namespace tellam::platform::xlsx
