/*
 * Parses duration text from left to right, eating the view from the front: an optional sign, then
 * pairs of number and unit until nothing is left. Each pair becomes nanoseconds and is added to an
 * unsigned total, which is kept within the int64_t range; the sign is applied at the end. A
 * refusal anywhere gives nullopt, not the sum so far.
 */
#include "base/duration.h"

#include <array>
#include <cstdint>
#include <limits>
#include <utility>

namespace tellam::base {
namespace {

constexpr uint64_t kMaxNanos = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr std::string_view kGreekMicro = "\xCE\xBCs";  // U+03BC GREEK SMALL LETTER MU

// Longest units first so that "ms" is not read as "m" followed by junk.
constexpr std::array<std::pair<std::string_view, uint64_t>, 8> kUnits{{
    {"ns", 1},
    {"us", 1'000},
    {"\xC2\xB5s", 1'000},  // U+00B5 MICRO SIGN
    {kGreekMicro, 1'000},
    {"ms", 1'000'000},
    {"s", 1'000'000'000},
    {"m", 60'000'000'000},
    {"h", 3'600'000'000'000},
}};

}  // namespace

std::optional<std::chrono::nanoseconds> ParseDuration(std::string_view s, const DurationSyntax& syntax) {
    uint64_t max_scale = 1;
    // Stops at 10^19, the largest power of ten a uint64_t holds.
    for (int i = 0; i < syntax.fractionDigits && i < 19; ++i) max_scale *= 10;
    bool negative = false;
    if (syntax.sign && !s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s == "0") return std::chrono::nanoseconds(0);
    if (s.empty()) return std::nullopt;
    uint64_t total = 0;
    while (!s.empty()) {
        uint64_t whole = 0;
        size_t digits = 0;
        while (!s.empty() && IsDigit(s.front())) {
            // With whole at most this bound, whole * 10 + 9 still fits int64_t.
            if (whole > (kMaxNanos - 9) / 10) return std::nullopt;
            whole = whole * 10 + static_cast<uint64_t>(s.front() - '0');
            s.remove_prefix(1);
            ++digits;
        }
        uint64_t frac = 0;
        uint64_t scale = 1;
        if (!s.empty() && s.front() == '.') {
            s.remove_prefix(1);
            while (!s.empty() && IsDigit(s.front())) {
                // Digits past the limit are eaten but not counted: with a limit of 9,
                // 0.00000027777777778h keeps frac 277 over 10^9, which gives 997200ns.
                if (scale < max_scale) {
                    frac = frac * 10 + static_cast<uint64_t>(s.front() - '0');
                    scale *= 10;
                }
                s.remove_prefix(1);
                ++digits;
            }
        }
        if (digits == 0) return std::nullopt;
        uint64_t unit = 0;
        for (const auto& [name, nanos] : kUnits) {
            if (!syntax.greekMu && name == kGreekMicro) continue;
            if (s.starts_with(name)) {
                unit = nanos;
                s.remove_prefix(name.size());
                break;
            }
        }
        if (unit == 0) return std::nullopt;
        // Dividing first keeps whole * unit from overflowing; 2562048h is refused here, as 2562047
        // is the most whole hours that fit.
        if (whole > kMaxNanos / unit) return std::nullopt;
        uint64_t part = whole * unit;
        if (frac > 0) {
            // frac/scale < 1, so frac * (unit/scale) stays in range when done in long double.
            part += static_cast<uint64_t>(static_cast<long double>(frac) * static_cast<long double>(unit) /
                                          static_cast<long double>(scale));
        }
        // The fraction may have carried part past kMaxNanos by less than one unit, which is far
        // from wrapping a uint64_t.
        if (part > kMaxNanos - total) return std::nullopt;
        total += part;
    }
    auto n = static_cast<int64_t>(total);
    return std::chrono::nanoseconds(negative ? -n : n);
}

}  // namespace tellam::base
