#pragma once

#include <string>
#include <string_view>
#include <vector>

// The text side of a receipt: what the printer's font can show, how many
// columns it takes and how it becomes the GBK bytes the printer reads. Text
// stays UTF-8 until a line is written.
namespace tellam::infra::printer {

// The text with what would upset the printer taken out: carriage returns and
// control characters go, a tab becomes one space, line feeds stay. Invalid
// UTF-8 reads as U+FFFD.
std::string Sanitize(std::string_view text);

// The text's GBK bytes. Whatever GBK cannot hold (U+FFFD, most emoji) is
// written as one "?" each; never fails.
std::string EncodeGBK(std::string_view text);

// Columns of the receipt font one character takes: 0, 1 or 2.
int runeWidth(char32_t c);
// Columns a text takes.
int DisplayWidth(std::string_view text);

// The longest prefix that fits in `max_columns` (zero-width characters right
// after the last one that fits stay with it); empty below 1.
std::string TruncateWidth(std::string_view text, int max_columns);

// The text cut into lines of at most `columns`, between any two characters.
// No lines for the empty text; the whole text as one line for a width below 1.
std::vector<std::string> WrapWidth(std::string_view text, int columns);

// Sanitize with every line feed made one space: a text for one line.
std::string singleLine(std::string_view text);

// The line of a two-column row: left text, a gap of at least one space, and
// the right text ending at the last column. When room runs short the right
// text wins: it keeps all but two columns (all but one beside an empty left
// text) and the left text takes what is left, down to nothing.
std::string pairText(std::string_view left, std::string_view right, int columns);

}  // namespace tellam::infra::printer
