#pragma once

#include <optional>
#include <string>
#include <string_view>

// Small text helpers shared by every layer.
namespace tellam::base {

// `text` without the white space at both ends: ASCII blanks and controls
// \t \n \v \f \r, and the Unicode spaces a pasted text brings along (no-break,
// ideographic and the other White_Space characters).
std::string TrimSpace(std::string_view text);

// `text` with the ASCII letters A to Z in lower case; every other byte as it is.
std::string AsciiLower(std::string_view text);

// The value of a hexadecimal digit, -1 for any other character.
int HexDigit(char c);

// Decodes every %XX escape once (with `plus_is_space`, "+" means a blank, as
// in a query string); nullopt for an incomplete or malformed escape.
std::optional<std::string> PercentDecode(std::string_view text, bool plus_is_space = false);

// The reverse: every byte but the unreserved ones (A-Z a-z 0-9 - _ . ~) as
// %XX, a blank as "+" with `space_as_plus` (a query value) and as %20 without.
std::string PercentEncode(std::string_view text, bool space_as_plus = false);

// The first `n` code points of UTF-8 text: a cut never falls inside a
// character (the columns that hold names count characters, not bytes).
std::string FirstCodePoints(std::string_view text, size_t n);
// The number of code points of UTF-8 text.
size_t CodePointCount(std::string_view text);

}  // namespace tellam::base
