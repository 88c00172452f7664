/*
 * Tests and formats text byte by byte against explicit ASCII ranges, so results don't depend on
 * the locale. The public functions keep no state between calls and build on the helpers in the
 * unnamed namespace: CharCount steps through SequenceLength, IsEmail splits at the @ and hands the
 * halves to IsDotAtom and IsDomain, and both OneOfNumber overloads share one template. Size limits
 * here are in bytes; only CharCount counts code points.
 */
#include "infra/validator/checks.h"

#include <charconv>

namespace tellam::infra::validator::checks {

namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The cast matters where char is signed: there a byte such as 0xE5 is negative and would never
// compare as 0x80 or more.
bool IsNonAscii(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Length of the valid UTF-8 sequence at the front of `s`, or 0.
std::size_t SequenceLength(std::string_view s) {
    // Indexes without a bounds check, so s must not be empty, and b(1) is read only after cont(1)
    // has confirmed that the byte exists.
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    auto cont = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    unsigned char c = b(0);
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
        if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && b(1) < 0x90) return 0;  // overlong
        if (c == 0xF4 && b(1) >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

template <class F>
void ForEachWord(std::string_view values, F&& f) {
    while (!values.empty()) {
        std::size_t sp = values.find(' ');
        std::string_view one = values.substr(0, sp);
        if (!one.empty() && f(one)) return;
        if (sp == std::string_view::npos) break;
        values.remove_prefix(sp + 1);
    }
}

template <class N>
bool OneOfNumberImpl(N value, std::string_view values) {
    bool found = false;
    ForEachWord(values, [&](std::string_view one) {
        N parsed{};
        auto [end, ec] = std::from_chars(one.data(), one.data() + one.size(), parsed);
        // The whole word must be consumed: "02x" parses as 2 but stops at the x, so it matches
        // nothing. An unsigned N also rejects "-2", as from_chars takes no minus sign there.
        found = ec == std::errc{} && end == one.data() + one.size() && parsed == value;
        return found;
    });
    return found;
}

bool IsLocalChar(char c) {
    static constexpr std::string_view kSpecials = "!#$%&'*+-/=?^_`{|}~";
    return IsAsciiAlnum(c) || IsNonAscii(c) || kSpecials.find(c) != std::string_view::npos;
}

bool IsDotAtom(std::string_view local) {
    if (local.empty() || local.size() > 64) return false;
    if (local.front() == '.' || local.back() == '.') return false;
    for (std::size_t i = 0; i < local.size(); ++i) {
        char c = local[i];
        if (c == '.') {
            // Reading i + 1 stays in range because a trailing dot was refused above.
            if (local[i + 1] == '.') return false;
        } else if (!IsLocalChar(c)) {
            return false;
        }
    }
    return true;
}

bool IsDomain(std::string_view domain) {
    if (domain.empty() || domain.size() > 253) return false;
    std::size_t labels = 0;
    std::string_view last;
    while (true) {
        std::size_t dot = domain.find('.');
        std::string_view label = domain.substr(0, dot);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label) {
            if (!IsAsciiAlnum(c) && !IsNonAscii(c) && c != '-') return false;
        }
        ++labels;
        last = label;
        if (dot == std::string_view::npos) break;
        domain.remove_prefix(dot + 1);
    }
    // A purely numeric last label is refused, so neither "b.123" nor a dotted IPv4 address passes
    // as a domain.
    bool numericTop = true;
    for (char c : last) numericTop = numericTop && IsAsciiDigit(c);
    return labels >= 2 && !numericTop;
}

}  // namespace

std::size_t CharCount(std::string_view text) {
    std::size_t count = 0;
    while (!text.empty()) {
        std::size_t n = SequenceLength(text);
        // An invalid byte is dropped alone, so the loop always advances, and a three-byte sequence
        // cut to two bytes counts as 2.
        text.remove_prefix(n == 0 ? 1 : n);
        ++count;
    }
    return count;
}

bool IsPhone(std::string_view text) {
    if (text.size() != 11 || text.front() != '1') return false;
    for (char c : text) {
        if (!IsAsciiDigit(c)) return false;
    }
    return true;
}

bool IsDate(std::string_view text) {
    // The length is tested first so that the fixed indexes here and below are in range.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!IsAsciiDigit(text[i])) return false;
    }
    auto num = [&](std::size_t from, std::size_t len) {
        int v = 0;
        for (std::size_t i = from; i < from + len; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    int year = num(0, 4), month = num(5, 2), day = num(8, 2);
    if (month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // month is already known to be 1 to 12, which keeps the index inside kDays. February 1900 gets
    // 28 days, February 2000 gets 29.
    int limit = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= limit;
}

bool IsAlphanum(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!IsAsciiAlnum(c)) return false;
    }
    return true;
}

bool IsEmail(std::string_view text) {
    if (text.size() > 254) return false;
    // Splitting at the last @ leaves any earlier one in the local part, where IsLocalChar refuses
    // it.
    std::size_t at = text.rfind('@');
    if (at == std::string_view::npos) return false;
    return IsDotAtom(text.substr(0, at)) && IsDomain(text.substr(at + 1));
}

bool OneOfNumber(std::int64_t value, std::string_view values) { return OneOfNumberImpl(value, values); }
bool OneOfNumber(std::uint64_t value, std::string_view values) { return OneOfNumberImpl(value, values); }

std::string GroupDigits(std::string_view number) {
    std::string_view sign, digits = number, rest;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        sign = digits.substr(0, 1);
        digits.remove_prefix(1);
    }
    std::size_t point = digits.find('.');
    if (point != std::string_view::npos) {
        rest = digits.substr(point);
        digits = digits.substr(0, point);
    }
    std::string out(sign);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in when the digits still to be written are a multiple of three: for "1000",
        // three remain at i = 1, giving "1,000". The i > 0 test keeps "100" from becoming ",100".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    out += rest;
    return out;
}

}  // namespace tellam::infra::validator::checks
