/*
 * Cleans, judges and orders version texts. The automatic prompt applies its own looser test on
 * digits and parity, while comparison first parses both sides strictly and gives no answer if
 * either fails. Both work on string views cut from their input by `Split`, so the text behind them
 * must stay alive and unchanged while the parts are used. Numbers are compared as digit strings
 * and never converted, so their length cannot overflow anything.
 */
#include "infra/updater/version.h"

#include <algorithm>
#include <vector>

#include "base/text.h"

namespace tellam::infra::updater {

namespace {

// Keeps empty parts, so "1..2" gives "1", "" and "2", and an empty text gives one empty part.
// Callers rely on this to reject stray dots.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool Identifier(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// Compares two all-digit texts as numbers of any length.
int CompareNumeric(std::string_view a, std::string_view b) {
    // Stops before the last digit, so "000" becomes "0" and not an empty text. After stripping,
    // the longer number is larger: "10" beats "9" by length, before any digit is compared.
    auto strip = [](std::string_view s) {
        size_t i = 0;
        while (i + 1 < s.size() && s[i] == '0') ++i;
        return s.substr(i);
    };
    a = strip(a);
    b = strip(b);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

struct Semver {
    std::vector<std::string_view> core;
    std::vector<std::string_view> pre;
};

std::optional<Semver> ParseSemver(std::string_view v) {
    // Build metadata goes first, since it may itself contain "-": in "1.0.0+a-b" there is no
    // pre-release.
    if (size_t plus = v.find('+'); plus != std::string_view::npos) {
        for (std::string_view id : Split(v.substr(plus + 1), '.')) {
            if (!Identifier(id)) return std::nullopt;
        }
        v = v.substr(0, plus);
    }
    Semver s;
    // Only the first dash separates; "1.0.0-a-b" has the single identifier "a-b".
    if (size_t dash = v.find('-'); dash != std::string_view::npos) {
        for (std::string_view id : Split(v.substr(dash + 1), '.')) {
            if (!Identifier(id)) return std::nullopt;
            if (AllDigits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
            s.pre.push_back(id);
        }
        v = v.substr(0, dash);
    }
    s.core = Split(v, '.');
    if (s.core.size() != 3) return std::nullopt;
    for (std::string_view n : s.core) {
        if (!AllDigits(n) || (n.size() > 1 && n[0] == '0')) return std::nullopt;
    }
    return s;
}

}  // namespace

std::string NormalizeFeedVersion(std::string_view version) {
    std::string v = base::TrimSpace(version);
    if (!v.empty() && (v[0] == 'v' || v[0] == 'V')) v.erase(0, 1);
    return v;
}

bool ShouldAutoPrompt(std::string_view version) {
    std::string v = base::TrimSpace(version);
    if (v.starts_with('v')) v.erase(0, 1);
    if (v.starts_with('V')) v.erase(0, 1);
    // Metadata is ignored, but a bare trailing "+" disqualifies the version.
    if (size_t plus = v.find('+'); plus != std::string::npos) {
        if (plus + 1 == v.size()) return false;
        v.resize(plus);
    }
    if (v.find('-') != std::string::npos) return false;
    auto parts = Split(v, '.');
    if (parts.size() != 3) return false;
    for (std::string_view p : parts) {
        if (!AllDigits(p)) return false;
    }
    // The last digit settles parity for a number of any length: "1.4.12" passes, "1.4.7" does not.
    // `AllDigits` has already ruled out an empty part.
    char last = parts[2].back();
    return (last - '0') % 2 == 0;
}

std::optional<int> CompareSemver(std::string_view a, std::string_view b) {
    auto x = ParseSemver(a);
    auto y = ParseSemver(b);
    if (!x || !y) return std::nullopt;
    for (int i = 0; i < 3; ++i) {
        if (int c = CompareNumeric(x->core[i], y->core[i]); c != 0) return c;
    }
    // A pre-release comes before its release.
    if (x->pre.empty() != y->pre.empty()) return x->pre.empty() ? 1 : -1;
    // The first differing identifier decides, so 1.0.0-2 < 1.0.0-10 < 1.0.0-rc.
    for (size_t i = 0; i < std::min(x->pre.size(), y->pre.size()); ++i) {
        std::string_view p = x->pre[i], q = y->pre[i];
        bool pn = AllDigits(p), qn = AllDigits(q);
        int c = 0;
        if (pn && qn) {
            c = CompareNumeric(p, q);
        } else if (pn != qn) {
            c = pn ? -1 : 1;  // numeric identifiers sort before alphanumeric ones
        } else {
            int t = p.compare(q);
            c = t < 0 ? -1 : (t > 0 ? 1 : 0);
        }
        if (c != 0) return c;
    }
    // With equal shared identifiers the shorter list is older: "1.0.0-rc" comes before
    // "1.0.0-rc.1".
    if (x->pre.size() != y->pre.size()) return x->pre.size() < y->pre.size() ? -1 : 1;
    return 0;
}

}  // namespace tellam::infra::updater
