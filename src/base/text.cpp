/*
 * Trims, lower-cases, percent-codes and cuts UTF-8 text by looking at bytes, without decoding
 * whole characters. That works because every byte of a non-ASCII character is 0x80 or above, so an
 * ASCII test never hits the inside of one. The functions keep no state and return new strings.
 */
#include "base/text.h"

#include <array>

namespace tellam::base {
namespace {

// The UTF-8 forms of the non-ASCII White_Space characters.
constexpr std::array<std::string_view, 19> kUnicodeSpaces = {
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
    "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The length of the white-space character at the front (or back) of `s`, 0 when there is none.
size_t SpaceAt(std::string_view s, bool front) {
    if (s.empty()) return 0;
    if (IsAsciiSpace(front ? s.front() : s.back())) return 1;
    // Whole byte sequences are compared, so a character that merely ends in the same byte as a
    // space is not cut.
    auto matches = [&](std::string_view sp) { return front ? s.starts_with(sp) : s.ends_with(sp); };
    for (auto sp : kUnicodeSpaces)
        if (matches(sp)) return sp.size();
    return 0;
}

}  // namespace

// Each pass removes one white-space character until SpaceAt gives 0. Text that is all blank is
// used up by the first loop, and the second stops at once on the empty rest.
std::string TrimSpace(std::string_view text) {
    while (size_t n = SpaceAt(text, true)) text.remove_prefix(n);
    while (size_t n = SpaceAt(text, false)) text.remove_suffix(n);
    return std::string(text);
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentEncode(std::string_view text, bool space_as_plus) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The byte must be unsigned: with a negative char, c >> 4 would index before kHex. The byte
    // 0xE4 gives %E4.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ' && space_as_plus) {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::optional<std::string> PercentDecode(std::string_view text, bool plus_is_space) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+' && plus_is_space) {
            out += ' ';
            continue;
        }
        if (c != '%') {
            out += c;
            continue;
        }
        // Both digits must lie inside the text: "%4" has i + 2 = 2 and size 2, so it is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        // Together with the loop's ++i this steps over the whole escape, so a decoded "%" is not
        // read again.
        i += 2;
    }
    return out;
}

std::string FirstCodePoints(std::string_view text, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character; any other byte starts one. The cut
        // falls at the start of character n + 1: for "中文" and n = 1 that is i = 3.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (count == n) return std::string(text.substr(0, i));
            ++count;
        }
    }
    return std::string(text);
}

size_t CodePointCount(std::string_view text) {
    size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

}  // namespace tellam::base
