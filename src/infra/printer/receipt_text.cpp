#include "infra/printer/receipt_text.h"

#include <iconv.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cerrno>

namespace tellam::infra::printer {

namespace {

// One character read from UTF-8; invalid or truncated sequences, overlong
// forms and surrogates read as U+FFFD and consume one byte.
char32_t NextRune(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t c = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return c;
}

void AppendRune(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One iconv conversion of the whole input; false when iconv refused any of
// it (an unencodable or invalid sequence), in which case `out` is unusable.
bool IconvGBK(std::string_view in, std::string& out) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    // GBK never takes more bytes than UTF-8 for the same text.
    out.resize(in.size() + 4);
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    const bool ok = r != static_cast<std::size_t>(-1) && src_left == 0;
    if (ok) out.resize(out.size() - dst_left);
    iconv_close(cd);
    return ok;
}

}  // namespace

std::string Sanitize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = NextRune(text, i);
        if (c == '\n') {
            out += '\n';
        } else if (c == '\t') {
            out += ' ';
        } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
            // carriage returns and the other control characters go
        } else {
            AppendRune(out, c);
        }
    }
    return out;
}

std::string EncodeGBK(std::string_view text) {
    std::string out;
    if (IconvGBK(text, out)) return out;
    // Some character has no GBK form: encode one character at a time and
    // stand a "?" in for each that has none. (//IGNORE is no help: glibc
    // still reports the whole conversion as failed.)
    out.clear();
    std::string one, bytes;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = NextRune(text, i);
        one.clear();
        AppendRune(one, c);
        if (c != 0xFFFD && IconvGBK(one, bytes)) {
            out += bytes;
        } else {
            out += '?';
        }
    }
    return out;
}

int runeWidth(char32_t c) {
    if (c < 0x20 || c == 0x7F) return 0;
    if (c <= 0x7E) return 1;
    // Marks and format characters first: many of them are East Asian
    // Ambiguous (U+0301, U+FE0F) and would otherwise count two columns.
    const auto cat = u_charType(static_cast<UChar32>(c));
    if (cat == U_NON_SPACING_MARK || cat == U_ENCLOSING_MARK || cat == U_FORMAT_CHAR) return 0;
    const auto eaw = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
    if (eaw == U_EA_WIDE || eaw == U_EA_FULLWIDTH || eaw == U_EA_AMBIGUOUS) return 2;
    if ((c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF)) return 2;
    return 1;
}

int DisplayWidth(std::string_view text) {
    int w = 0;
    for (std::size_t i = 0; i < text.size();) w += runeWidth(NextRune(text, i));
    return w;
}

std::string TruncateWidth(std::string_view text, int max_columns) {
    if (max_columns < 1) return {};
    int w = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        w += runeWidth(NextRune(text, i));
        if (w > max_columns) return std::string(text.substr(0, start));
    }
    return std::string(text);
}

std::vector<std::string> WrapWidth(std::string_view text, int columns) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    if (columns <= 0) {
        lines.emplace_back(text);
        return lines;
    }
    std::string line;
    int w = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const int cw = runeWidth(NextRune(text, i));
        if (w > 0 && w + cw > columns) {
            lines.push_back(std::move(line));
            line.clear();
            w = 0;
        }
        line.append(text.substr(start, i - start));
        w += cw;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::string singleLine(std::string_view text) {
    std::string s = Sanitize(text);
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
}

std::string pairText(std::string_view left_in, std::string_view right_in, int columns) {
    std::string left = singleLine(left_in);
    std::string right = singleLine(right_in);
    right = TruncateWidth(right, std::max(0, columns - (left.empty() ? 1 : 2)));
    const int rw = DisplayWidth(right);
    left = TruncateWidth(left, std::max(0, columns - rw - 1));
    const int gap = std::max(1, columns - DisplayWidth(left) - rw);
    return left + std::string(static_cast<std::size_t>(gap), ' ') + right;
}

}  // namespace tellam::infra::printer
