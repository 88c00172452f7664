/*
 * Turns a release-notes JSON document into a list of entries sorted by version, stopping at the
 * first problem. Parse decodes the shape of the document, then checks the schema number, then
 * hands the entries to validateEntries, and sorts them last. That order matters because
 * compareVersion turns version parts into numbers without checking them first. ValidateForVersion
 * is a separate lookup over entries that are already decoded.
 */
#include "infra/changelog/changelog.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/quote.h"
#include "base/text.h"

namespace tellam::infra::changelog {

namespace {

using nlohmann::json;

// Empty parts are kept, so "1..2" gives "1", "" and "2", and an empty input gives one empty part.
// The views point into `s` and must not outlive its text.
std::vector<std::string_view> SplitDots(std::string_view s) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t at = s.find('.', start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

bool Digits(std::string_view s) {
    // all_of is true for an empty range, so the explicit empty test is what refuses versions such
    // as "1..2".
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool validVersion(std::string_view v) {
    auto parts = SplitDots(v);
    return parts.size() == 3 && std::all_of(parts.begin(), parts.end(), Digits);
}

bool validDate(std::string_view d) {
    // The length is tested first so that reading positions 4 and 7 stays in bounds.
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    // Checked before the conversions below, since std::stoi throws on text without a leading
    // number.
    if (!Digits(d.substr(0, 4)) || !Digits(d.substr(5, 2)) || !Digits(d.substr(8, 2))) return false;
    int y = std::stoi(std::string(d.substr(0, 4)));
    unsigned m = static_cast<unsigned>(std::stoi(std::string(d.substr(5, 2))));
    unsigned day = static_cast<unsigned>(std::stoi(std::string(d.substr(8, 2))));
    // ok() applies the calendar, leap years included: 2024-02-29 passes and 2026-02-30 does not.
    return std::chrono::year_month_day(std::chrono::year(y), std::chrono::month(m), std::chrono::day(day)).ok();
}

// The decoder's refusals, worded as the decoder's own errors.
Error Decoding(const std::string& what) { return Error::New("解析更新日志: " + what); }

Result<void> OnlyKeys(const json& o, std::initializer_list<std::string_view> keys, std::string_view where) {
    // Callers look up keys right after this check and rely on having an object by then.
    if (!o.is_object()) return Fail(Decoding(std::string(where) + " 必须是 JSON 对象"));
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (std::find(keys.begin(), keys.end(), it.key()) == keys.end()) {
            return Fail(Decoding(std::string(where) + " 含有未知的键 " + base::Quote(it.key())));
        }
    }
    return Ok();
}

Result<std::string> TextOf(const json& o, const char* key, std::string_view where) {
    auto it = o.find(key);
    // A missing key reads as empty text and is left to validateEntries: an entry without "version"
    // fails there as an invalid version. A null value is present but not a string, so it is
    // refused here.
    if (it == o.end()) return std::string();
    if (!it->is_string()) return Fail(Decoding(std::string(where) + "." + key + " 必须是文本"));
    return it->get<std::string>();
}

}  // namespace

// Parts must be digits, since std::stoull throws on other text. The first differing part decides:
// for "1.5.10" and "1.5.9" that is 10 against 9, giving 1, where a plain text comparison would put
// "1.5.9" higher.
int compareVersion(std::string_view a, std::string_view b) {
    auto x = SplitDots(a), y = SplitDots(b);
    for (size_t i = 0; i < 3 && i < x.size() && i < y.size(); ++i) {
        auto p = std::stoull(std::string(x[i])), q = std::stoull(std::string(y[i]));
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

Status validateEntries(const std::vector<Entry>& entries) {
    if (entries.empty()) return Fail("更新日志为空");
    std::set<std::string> seen;
    for (const Entry& e : entries) {
        if (!validVersion(e.Version)) return Fail("非法版本号 " + base::Quote(e.Version) + "（要求 x.y.z，不带 v）");
        // insert reports false in `second` when the same text is already in the set.
        if (!seen.insert(e.Version).second) return Fail("版本号重复: " + e.Version);
        if (!validDate(e.Date)) {
            return Fail("版本 " + e.Version + " 的日期 " + base::Quote(e.Date) + " 非法（要求 YYYY-MM-DD）");
        }
        if (e.Items.empty()) return Fail("版本 " + e.Version + " 没有更新条目");
        for (const Item& it : e.Items) {
            if (!it.Category.Valid()) {
                return Fail("版本 " + e.Version + " 的条目分类 " + base::Quote(it.Category.str()) +
                            " 非法（只允许 new/improve/fix）");
            }
            if (base::TrimSpace(it.Text).empty()) return Fail("版本 " + e.Version + " 存在空条目");
        }
    }
    return Ok();
}

Result<std::vector<Entry>> Parse(std::string_view bytes) {
    // Only the first value counts; whatever follows it is not read.
    json doc;
    try {
        auto first = bytes.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos) return Fail(Decoding("文档为空"));
        std::string text(bytes);
        // nlohmann reads one value from a stream and stops there.
        std::istringstream in(text);
        in >> doc;
    } catch (const json::exception& e) {
        return Fail(Decoding(e.what()));
    }
    TL_CHECK(OnlyKeys(doc, {"schemaVersion", "entries"}, "文档"));
    // Stays 0 when the key is missing, so such a document fails the schema check further down.
    int64_t schema = 0;
    if (auto it = doc.find("schemaVersion"); it != doc.end()) {
        // A number written as 1.0 is a float to the parser and is refused too.
        if (!it->is_number_integer()) return Fail(Decoding("schemaVersion 必须是整数"));
        schema = it->get<int64_t>();
    }
    std::vector<Entry> entries;
    // A null or missing "entries" leaves the list empty, which validateEntries then reports as an
    // empty changelog.
    if (auto it = doc.find("entries"); it != doc.end() && !it->is_null()) {
        if (!it->is_array()) return Fail(Decoding("entries 必须是数组"));
        for (const json& je : *it) {
            TL_CHECK(OnlyKeys(je, {"version", "date", "items"}, "entries[]"));
            Entry e;
            e.Version = TL_TRY(TextOf(je, "version", "entries[]"));
            e.Date = TL_TRY(TextOf(je, "date", "entries[]"));
            if (auto items = je.find("items"); items != je.end() && !items->is_null()) {
                if (!items->is_array()) return Fail(Decoding("entries[].items 必须是数组"));
                for (const json& ji : *items) {
                    TL_CHECK(OnlyKeys(ji, {"category", "text"}, "entries[].items[]"));
                    Item item;
                    item.Category = ChangelogCategory(TL_TRY(TextOf(ji, "category", "entries[].items[]")));
                    item.Text = TL_TRY(TextOf(ji, "text", "entries[].items[]"));
                    e.Items.push_back(std::move(item));
                }
            }
            entries.push_back(std::move(e));
        }
    }
    // Tested after decoding, so a document with both an unknown key and a wrong schema reports the
    // key.
    if (schema != 1) {
        return Fail("更新日志 schemaVersion 必须为 1，实际 " + std::to_string(schema));
    }
    TL_CHECK(validateEntries(entries));
    // Must follow validateEntries, which guarantees the digits compareVersion needs. A result
    // above 0 puts the higher version first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return compareVersion(a.Version, b.Version) > 0; });
    return entries;
}

Status ValidateForVersion(const std::vector<Entry>& entries, std::string_view version) {
    for (const Entry& e : entries) {
        // Matches the exact text, so "v1.5.36" does not find "1.5.36".
        if (e.Version == version) return Ok();
    }
    return Fail("更新日志缺少当前版本 " + std::string(version) + "；发版时请追加 src/infra/changelog/changelog.json");
}

}  // namespace tellam::infra::changelog
