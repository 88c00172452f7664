#include "infra/masking/masking.h"

#include <utf8proc.h>

#include <vector>

namespace tellam::infra::masking {
namespace {

// The Unicode white space: the ASCII blanks, NEL and every separator
// (no-break space, the ideographic space U+3000, line separators...).
bool IsSpace(utf8proc_int32_t cp) {
    if (cp == ' ' || (cp >= '\t' && cp <= '\r') || cp == 0x85) return true;
    switch (utf8proc_category(cp)) {
        case UTF8PROC_CATEGORY_ZS:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP: return true;
        default: return false;
    }
}

// The characters of a text with white space at both ends removed, each as
// its bytes. A byte that starts no valid UTF-8 sequence counts as one
// character of its own and is kept as it is.
std::vector<std::string_view> TrimmedChars(std::string_view s) {
    std::vector<std::string_view> chars;
    std::vector<bool> space;
    auto p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
    size_t i = 0;
    while (i < s.size()) {
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t n = utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
        size_t len = n > 0 ? static_cast<size_t>(n) : 1;
        chars.push_back(s.substr(i, len));
        space.push_back(n > 0 && IsSpace(cp));
        i += len;
    }
    size_t b = 0, e = chars.size();
    while (b < e && space[b]) ++b;
    while (e > b && space[e - 1]) --e;
    return {chars.begin() + static_cast<std::ptrdiff_t>(b), chars.begin() + static_cast<std::ptrdiff_t>(e)};
}

std::string Join(const std::vector<std::string_view>& chars, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) out += chars[i];
    return out;
}

}  // namespace

std::string Phone(std::string_view phone) {
    const auto c = TrimmedChars(phone);
    const size_t n = c.size();
    if (n == 0) return "";
    if (n < 8) return std::string(n, '*');
    return Join(c, 0, 3) + "****" + Join(c, n - 4, n);
}

std::string Wechat(std::string_view wechat) {
    const auto c = TrimmedChars(wechat);
    const size_t n = c.size();
    if (n == 0) return "";
    if (n < 3) return "***";
    return Join(c, 0, 1) + "***" + Join(c, n - 1, n);
}

}  // namespace tellam::infra::masking
