#include "repository/member/member_keyword.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "base/text.h"
#include "repository/dialect.h"

namespace tellam::repository {

namespace {

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsHan(char32_t cp) {
    // The blocks of the Han script: radicals, ideographic marks and numbers,
    // the unified ideographs with their extensions, and the compatibility ones.
    static constexpr std::pair<char32_t, char32_t> kRanges[] = {
        {0x2E80, 0x2E99},   {0x2E9B, 0x2EF3},   {0x2F00, 0x2FD5},   {0x3005, 0x3005},   {0x3007, 0x3007},
        {0x3021, 0x3029},   {0x3038, 0x303B},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xF900, 0xFA6D},
        {0xFA70, 0xFAD9},   {0x16FE2, 0x16FE3}, {0x16FF0, 0x16FF1}, {0x20000, 0x2A6DF}, {0x2A700, 0x2EE5D},
        {0x2F800, 0x2FA1D}, {0x30000, 0x323AF},
    };
    for (auto [lo, hi] : kRanges) {
        if (cp >= lo && cp <= hi) return true;
    }
    return false;
}

// The digits after `prefix` that sort just past every text starting with
// it ("138" -> "139", "1299" -> "13"); empty when there is none ("999").
std::string PrefixEnd(std::string_view prefix) {
    std::string end(prefix);
    while (!end.empty() && end.back() == '9') end.pop_back();
    if (!end.empty()) ++end.back();
    return end;
}

SqlCond Like(platform::sql::Dialect d, std::string_view column, std::string pattern) {
    return {std::string(column) + " LIKE ?" + LikeEscapeClause(d), {std::move(pattern)}};
}

}  // namespace

bool ContainsHan(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > text.size()) {
            ++i;  // not UTF-8: skip the byte
            continue;
        }
        char32_t cp = len == 1 ? b : b & (0x7F >> len);
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (IsHan(cp)) return true;
        i += len;
    }
    return false;
}

SqlCond MemberKeywordCond(platform::sql::Dialect d, std::string_view keyword) {
    if (keyword.front() == '#') {
        std::string_view digits = keyword.substr(1);
        uint64_t id = 0;
        if (AllDigits(digits)) {
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
            if (ec != std::errc() || end != digits.data() + digits.size()) id = 0;
        }
        if (id == 0) return {"1 = 0", {}};
        return {"`id` = ?", {id}};
    }
    if (AllDigits(keyword)) {
        if (keyword.size() == 11 && keyword.front() == '1') return {"`phone` = ?", {std::string(keyword)}};
        if (keyword.size() == 4) return Like(d, "`phone`", "%" + LikeEscape(keyword));
        // A prefix of digits is also a range of the phone index: every text
        // that starts with the digits sorts between them and their successor,
        // so the range only narrows what the LIKE then decides.
        SqlCond c = Like(d, "`phone`", LikeEscape(keyword) + "%");
        if (std::string end = PrefixEnd(keyword); !end.empty()) {
            c.Text = "`phone` >= ? AND `phone` < ? AND " + c.Text;
            c.Args.insert(c.Args.begin(), {std::string(keyword), std::move(end)});
        }
        return c;
    }
    if (ContainsHan(keyword)) return Like(d, "`nickname`", "%" + LikeEscape(keyword) + "%");
    std::string lower = LikeEscape(base::AsciiLower(keyword));
    SqlCond name = Like(d, "`nickname`", "%" + lower + "%");
    SqlCond full = Like(d, "`nickname_pinyin`", lower + "%");
    SqlCond initials = Like(d, "`nickname_initial`", lower + "%");
    return {"(" + name.Text + " OR " + full.Text + " OR " + initials.Text + ")",
            {std::move(name.Args[0]), std::move(full.Args[0]), std::move(initials.Args[0])}};
}

}  // namespace tellam::repository
