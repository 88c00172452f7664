/*
 * Puts text in double quotes and writes quotes, backslashes, control characters and bytes that are
 * no valid UTF-8 as backslash escapes, copying other characters unchanged. Text is decoded one
 * sequence at a time, and the decoded length moves the loop on.
 */
#include "base/quote.h"

#include <fmt/format.h>

namespace tellam::base {

namespace {

// The length of the UTF-8 sequence at the start of `s` and its code point;
// 0 when the bytes there are no valid sequence (overlong forms, surrogates and
// values beyond U+10FFFF included).
size_t DecodeOne(std::string_view s, char32_t& cp) {
    auto b = static_cast<unsigned char>(s[0]);
    size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || len > s.size()) return 0;
    // Keeps the payload bits of the first byte: the mask is 0x1F, 0x0F or 0x07 for 2, 3 or 4
    // bytes.
    cp = len == 1 ? b : b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // The least code point that needs each length, indexed by length: C0 80 decodes to 0, below
    // 0x80, and is refused as overlong.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        size_t len = DecodeOne(text.substr(i), cp);
        if (len == 0) {
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[i]));
            // Only one byte is skipped, so a valid character right after a bad byte is still read:
            // FF 41 gives \xff and then A.
            ++i;
            continue;
        }
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\v': out += "\\v"; break;
            default:
                if (cp < 0x20 || cp == 0x7F) {
                    out += fmt::format("\\x{:02x}", static_cast<unsigned>(cp));
                } else if (cp >= 0x80 && cp <= 0x9F) {
                    out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
                } else {
                    out.append(text.substr(i, len));
                }
        }
        i += len;
    }
    out += '"';
    return out;
}

}  // namespace tellam::base
