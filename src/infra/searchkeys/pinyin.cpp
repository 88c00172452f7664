#include "infra/searchkeys/pinyin.h"

#include <utf8proc.h>

#include <algorithm>

#include "infra/searchkeys/table.h"

namespace tellam::infra::searchkeys {
namespace {

// Appends what one character of a key contributes after lower-casing:
// only 0-9 and a-z survive, ü counts as v.
void AppendKeyChar(std::string& out, char32_t cp) {
    cp = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp)));
    if ((cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9')) {
        out += static_cast<char>(cp);
    } else if (cp == U'ü') {
        out += 'v';
    }
}

}  // namespace

std::optional<std::string_view> Reading(char32_t cp) {
    using table::kRuns;
    const table::Run* end = kRuns + table::kRunCount;
    // The last run starting at or before cp is the only one that can hold it.
    const table::Run* it =
        std::upper_bound(kRuns, end, cp, [](char32_t c, const table::Run& r) { return c < r.first; });
    if (it == kRuns) return std::nullopt;
    --it;
    if (cp - it->first >= it->count) return std::nullopt;
    return std::string_view(table::kSyllables[table::kReadings[it->offset + (cp - it->first)]]);
}

Keys Index(std::string_view name) {
    Keys keys;
    auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(name.data());
    auto left = static_cast<utf8proc_ssize_t>(name.size());
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t n = utf8proc_iterate(bytes, left, &cp);
        if (n <= 0) {
            // A byte that starts no valid character is skipped on its own.
            ++bytes;
            --left;
            continue;
        }
        bytes += n;
        left -= n;
        if (auto r = Reading(static_cast<char32_t>(cp))) {
            keys.full += *r;
            keys.initials += r->front();
        } else {
            // Without a reading the character stands for itself in both keys.
            AppendKeyChar(keys.full, static_cast<char32_t>(cp));
            AppendKeyChar(keys.initials, static_cast<char32_t>(cp));
        }
    }
    return keys;
}

}  // namespace tellam::infra::searchkeys
