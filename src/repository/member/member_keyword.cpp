#include "repository/member/member_keyword.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <optional>

#include "base/text.h"
#include "model/member_search.h"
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

// The length of the UTF-8 sequence that starts with `b`; 0 for a byte that
// cannot start one.
int SequenceLength(unsigned char b) {
    return b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
}

// The characters of `text`; none when it is not UTF-8 or holds a NUL, which
// the engine's text functions and tokenizer might count otherwise.
std::optional<size_t> CharCount(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++n) {
        const int len = SequenceLength(static_cast<unsigned char>(text[i]));
        if (len == 0 || i + len > text.size() || text[i] == '\0') return std::nullopt;
        for (int k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return std::nullopt;
        }
        i += len;
    }
    return n;
}

// The text that sorts, byte by byte, just past every text starting with
// `prefix` ("138" -> "139"); empty when there is none.
std::string PrefixEnd(std::string_view prefix) {
    std::string end(prefix);
    while (!end.empty() && static_cast<unsigned char>(end.back()) == 0xFF) end.pop_back();
    if (!end.empty()) end.back() = static_cast<char>(static_cast<unsigned char>(end.back()) + 1);
    return end;
}

// `column` >= prefix AND `column` < its end: on SQLite, whose text
// comparison is by bytes, the texts that start with `prefix`.
SqlCond PrefixRange(std::string_view column, std::string prefix) {
    SqlCond c{std::string(column) + " >= ?", {prefix}};
    if (std::string end = PrefixEnd(prefix); !end.empty()) {
        c.Text += " AND " + std::string(column) + " < ?";
        c.Args.emplace_back(std::move(end));
    }
    return c;
}

SqlCond Like(platform::sql::Dialect d, std::string_view column, std::string pattern) {
    return {std::string(column) + " LIKE ?" + LikeEscapeClause(d), {std::move(pattern)}};
}

SqlCond AndConds(SqlCond a, SqlCond b) {
    a.Text += " AND " + b.Text;
    a.Args.insert(a.Args.end(), std::make_move_iterator(b.Args.begin()),
                  std::make_move_iterator(b.Args.end()));
    return a;
}

// Every member whose nickname may contain `text` (lower-cased or as typed):
// LIKE folds ASCII case, the pieces are lower-cased and the trigram index
// folds case, so each finds at least what the test accepts.
SqlCond NicknameCandidates(std::string_view text) {
    auto chars = CharCount(text);
    if (!chars) return {};
    if (*chars <= 2) {
        return {
            fmt::format("SELECT `member_id` FROM `{}` WHERE `gram` = lower(?)", model::kMemberNicknameGrams),
            {std::string(text)}};
    }
    // One phrase of the whole text: the trigrams one after the other.
    std::string phrase = "\"";
    for (char c : text) phrase += c == '"' ? std::string("\"\"") : std::string(1, c);
    phrase += "\"";
    return {fmt::format("SELECT `rowid` AS `member_id` FROM `{0}` WHERE `{0}` MATCH ?",
                        model::kMemberNicknameFts),
            {std::move(phrase)}};
}

// Every member whose key in `column` starts with `lower` (ASCII lower-case),
// through the index over the lower-cased key.
SqlCond KeyPrefixCandidates(std::string_view column, const std::string& lower) {
    SqlCond range = PrefixRange(fmt::format("lower(`{}`)", column), lower);
    range.Text = "SELECT `id` AS `member_id` FROM `members` WHERE " + range.Text;
    return range;
}

SqlCond Not(SqlCond c) {
    c.Text = "NOT (" + c.Text + ")";
    return c;
}

// The lower-cased key in `column` starts with `lower`, the keyword
// lower-cased (valid UTF-8 without NUL), as the prefix LIKE decides, read
// from the index over the lower-cased key. LIKE folds ASCII case as lower()
// does, so it decides over the lower-cased key as over the key. A keyword
// all of ASCII is decided by the range alone: LIKE reads an ASCII character
// from a single byte only, so the keys it accepts are those that start
// with the keyword's bytes. A prefix of letters may match a fifth of a shop,
// and the LIKE costs each of them about as much as the index step itself.
SqlCond KeyPrefix(platform::sql::Dialect d, std::string_view column, const std::string& lower,
                  const std::string& escaped) {
    const std::string key = fmt::format("lower(`{}`)", column);
    SqlCond range = PrefixRange(key, lower);
    if (std::all_of(lower.begin(), lower.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return range;
    return AndConds(std::move(range), Like(d, key, escaped + "%"));
}

// The members the test of a keyword of letters accepts, in three parts no
// member is in twice: the full pinyin starts with the keyword; else the
// initials do; else the nickname contains it (read from `names`, the
// nickname's candidates). The first two read their indexes alone.
std::vector<MemberKeywordPart> KeyParts(platform::sql::Dialect d, const std::string& lower,
                                        const std::string& escaped, const SqlCond& names) {
    auto indexed = [](std::string_view index) {
        return SqlCond{fmt::format("`members` INDEXED BY `{}`", index), {}};
    };
    SqlCond full = KeyPrefix(d, "nickname_pinyin", lower, escaped);
    SqlCond initials = KeyPrefix(d, "nickname_initial", lower, escaped);
    SqlCond from{"(" + names.Text + ") AS `c` CROSS JOIN `members` ON `members`.`id` = `c`.`member_id`",
                 names.Args};
    std::vector<MemberKeywordPart> parts;
    parts.push_back({indexed(model::kMemberPinyinKeysIndex), full});
    parts.push_back({indexed(model::kMemberInitialKeysIndex), AndConds(initials, Not(full))});
    parts.push_back(
        {std::move(from), AndConds(AndConds(Like(d, "`nickname`", "%" + escaped + "%"), Not(full)),
                                   Not(std::move(initials)))});
    return parts;
}

MemberKeywordSearch PhoneSearch(platform::sql::Dialect d, std::string_view digits) {
    const bool sqlite = d == platform::sql::Dialect::SQLite;
    if (digits.size() == 11 && digits.front() == '1') return {{"`phone` = ?", {std::string(digits)}}, {}, {}};
    // On MySQL a LIKE with a fixed start is itself a range of the index; on
    // SQLite, whose LIKE folds case and so cannot use it, the range is
    // written out and only narrows what the LIKE then decides.
    if (digits.size() == 4) {
        // The end of the phone is the start of the phone backwards.
        std::string reversed(digits.rbegin(), digits.rend());
        SqlCond test = Like(d, "`phone`", "%" + LikeEscape(digits));
        SqlCond narrow = sqlite ? PrefixRange("`phone_reversed`", reversed)
                                : Like(d, "`phone_reversed`", LikeEscape(reversed) + "%");
        return {AndConds(std::move(narrow), std::move(test)), {}, {}};
    }
    SqlCond test = Like(d, "`phone`", LikeEscape(digits) + "%");
    if (!sqlite) return {std::move(test), {}, {}};
    return {AndConds(PrefixRange("`phone`", std::string(digits)), std::move(test)), {}, {}};
}

}  // namespace

bool ContainsHan(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        int len = SequenceLength(b);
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

MemberKeywordSearch MemberKeywordParts(platform::sql::Dialect d, std::string_view keyword) {
    const bool sqlite = d == platform::sql::Dialect::SQLite;
    if (keyword.front() == '#') {
        std::string_view digits = keyword.substr(1);
        uint64_t id = 0;
        if (AllDigits(digits)) {
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
            if (ec != std::errc() || end != digits.data() + digits.size()) id = 0;
        }
        if (id == 0) return {{"1 = 0", {}}, {}, {}};
        return {{"`id` = ?", {id}}, {}, {}};
    }
    if (AllDigits(keyword)) return PhoneSearch(d, keyword);
    if (ContainsHan(keyword)) {
        SqlCond test = Like(d, "`nickname`", "%" + LikeEscape(keyword) + "%");
        if (!sqlite) return {std::move(test), {}, {}};
        MemberKeywordSearch out{std::move(test), NicknameCandidates(keyword), {}};
        if (auto chars = CharCount(keyword); chars && *chars <= 2) {
            // The pieces are the nickname's, lower-cased as LIKE compares:
            // the member's nickname contains the text exactly when one of
            // them is the text.
            out.Parts.push_back({{fmt::format("`{}`", model::kMemberNicknameGrams), {}},
                                 {"`gram` = lower(?)", {std::string(keyword)}},
                                 "`member_id`",
                                 "`created_at`",
                                 false});
        }
        return out;
    }
    const std::string lower = base::AsciiLower(keyword);
    const std::string escaped = LikeEscape(lower);
    SqlCond name = Like(d, "`nickname`", "%" + escaped + "%");
    SqlCond full = Like(d, "`nickname_pinyin`", escaped + "%");
    SqlCond initials = Like(d, "`nickname_initial`", escaped + "%");
    MemberKeywordSearch out{{"(" + name.Text + " OR " + full.Text + " OR " + initials.Text + ")",
                             {std::move(name.Args[0]), std::move(full.Args[0]), std::move(initials.Args[0])}},
                            {},
                            {}};
    if (!sqlite) return out;
    SqlCond names = NicknameCandidates(lower);
    if (names.Text.empty()) return out;
    out.Parts = KeyParts(d, lower, escaped, names);
    // UNION: each id once.
    for (SqlCond part :
         {KeyPrefixCandidates("nickname_pinyin", lower), KeyPrefixCandidates("nickname_initial", lower)}) {
        names.Text += " UNION " + part.Text;
        names.Args.insert(names.Args.end(), part.Args.begin(), part.Args.end());
    }
    out.Candidates = std::move(names);
    return out;
}

SqlCond MemberKeywordCond(platform::sql::Dialect d, std::string_view keyword) {
    MemberKeywordSearch s = MemberKeywordParts(d, keyword);
    if (s.Candidates.Text.empty()) return std::move(s.Test);
    SqlCond in{"`id` IN (" + s.Candidates.Text + ")", std::move(s.Candidates.Args)};
    s.Test.Text = "(" + s.Test.Text + ")";
    return AndConds(std::move(in), std::move(s.Test));
}

}  // namespace tellam::repository
