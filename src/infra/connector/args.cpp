/*
 * Turns the raw date, keyword, filter and paging arguments of the tools into checked values. Date
 * texts go through ReadBound and ReadDay to a calendar day, ranges are compared as days, and
 * LocalMidnight makes instants only at the end. Unreadable or excessive dates, keywords and
 * filters are refused with a message, while paging numbers are corrected. Nothing is kept between
 * calls; the local zone comes from the process and today's date from the clock passed in.
 */
#include "infra/connector/args.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include <fmt/format.h>

#include "base/text.h"
#include "infra/connector/ledger_records.h"

namespace tellam::infra::connector {

namespace {

using std::chrono::year_month_day;

// The calendar day of "YYYY-MM-DD": four, two and two digits naming a real date.
std::optional<year_month_day> ReadDay(std::string_view t) {
    // The length comes first, so the fixed positions read here and below exist.
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    // Digits are tested one by one, so a sign or blank inside a field is refused. With at most
    // four digits the number cannot overflow.
    auto number = [&](std::size_t at, std::size_t len) -> std::optional<int> {
        int n = 0;
        for (std::size_t i = at; i < at + len; ++i) {
            if (t[i] < '0' || t[i] > '9') return std::nullopt;
            n = n * 10 + (t[i] - '0');
        }
        return n;
    };
    auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
    if (!y || !m || !d) return std::nullopt;
    year_month_day day{std::chrono::year(*y), std::chrono::month(static_cast<unsigned>(*m)),
                       std::chrono::day(static_cast<unsigned>(*d))};
    // The digits alone would let 2023-02-29 through; ok() refuses it, as well as month 13 or day
    // 0.
    if (!day.ok()) return std::nullopt;
    return day;
}

// The shop's calendar day at `t` (the process's local zone).
year_month_day LocalDay(TimePoint t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&secs, &tm);
    return year_month_day{std::chrono::year(tm.tm_year + 1900), std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)),
                          std::chrono::day(static_cast<unsigned>(tm.tm_mday))};
}

// The first instant of that day in the local zone.
TimePoint LocalMidnight(year_month_day day) {
    std::tm tm{};
    tm.tm_year = static_cast<int>(day.year()) - 1900;
    tm.tm_mon = static_cast<int>(static_cast<unsigned>(day.month())) - 1;
    tm.tm_mday = static_cast<int>(static_cast<unsigned>(day.day()));
    // A negative value lets mktime decide whether daylight saving applies on that day; a fixed 0
    // could move the result by an hour.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// Three outcomes: blank text succeeds without a day, a real date succeeds with one, and anything
// else fails with the label in the message. Callers must tell the first two apart.
Result<std::optional<year_month_day>> ReadBound(std::string_view text, std::string_view label) {
    const std::string trimmed = base::TrimSpace(text);
    if (trimmed.empty()) return std::optional<year_month_day>{};
    auto day = ReadDay(trimmed);
    if (!day) return Fail(fmt::format("{}格式不正确，应为 YYYY-MM-DD", label));
    return day;
}

}  // namespace

Result<std::optional<TimePoint>> ParseDate(std::string_view text, std::string_view label) {
    auto day = TL_TRY(ReadBound(text, label));
    if (!day) return std::optional<TimePoint>{};
    return std::optional<TimePoint>(LocalMidnight(*day));
}

::tellam::Status ValidateDateRange(std::string_view start, std::string_view end) {
    auto first = TL_TRY(ReadBound(start, kStartDateLabel));
    auto last = TL_TRY(ReadBound(end, kEndDateLabel));
    // Equal days pass. The start was read first, so when both texts are bad the message names the
    // start.
    if (first && last && std::chrono::sys_days(*first) > std::chrono::sys_days(*last)) return Fail(std::string(kStartAfterEnd));
    return Ok();
}

Result<std::string> NormalizeKeyword(std::string_view text) {
    std::string keyword = base::TrimSpace(text);
    // Counted after trimming and in code points: fifty Chinese characters pass although they take
    // 150 bytes in UTF-8.
    if (base::CodePointCount(keyword) > kMaxKeywordChars) {
        return Fail(fmt::format("关键词过长，最多 {} 个字", kMaxKeywordChars));
    }
    return keyword;
}

Result<DayRange> ResolveSummaryRange(std::string_view start, std::string_view end, const base::Clock& clock) {
    const year_month_day today = LocalDay(clock.Now());
    auto first = TL_TRY(ReadBound(start, kStartDateLabel));
    auto last = TL_TRY(ReadBound(end, kEndDateLabel));
    year_month_day from = today;
    year_month_day to = today;
    if (first && last) {
        from = *first;
        to = *last;
    } else if (first) {
        from = *first;
    } else if (last) {
        from = to = *last;
    }
    // Calendar days are subtracted, not midnights, so a 23- or 25-hour day cannot distort the
    // count.
    const auto span = std::chrono::sys_days(to) - std::chrono::sys_days(from);
    if (span.count() < 0) return Fail(std::string(kStartAfterEnd));
    // Both ends belong to the range, so the difference is one less than the number of days:
    // 2024-01-01 to 2024-12-31 gives 365 and passes, one day more gives 366 and is refused.
    if (span.count() > kMaxSummaryDays - 1) return Fail(fmt::format("统计区间不能超过 {} 天", kMaxSummaryDays));
    return DayRange{LocalMidnight(from), LocalMidnight(to)};
}

Paging NormalizePaging(int64_t page, int64_t pageSize) {
    Paging p{page, pageSize};
    if (p.page <= 0) p.page = 1;
    if (p.pageSize <= 0) p.pageSize = kDefaultPageSize;
    if (p.pageSize > kMaxPageSize) p.pageSize = kMaxPageSize;
    return p;
}

Paging NormalizeWholeOrPage(int64_t page, int64_t pageSize) {
    // A size of 0 survives here, unlike in NormalizePaging, because it asks for the whole list.
    return Paging{page <= 0 ? 1 : page, std::clamp<int64_t>(pageSize, 0, kMaxPageSize)};
}

::tellam::Status CheckFilter(std::string_view value, std::span<const std::string_view> allowed, const Error& refusal) {
    if (value.empty()) return Ok();
    for (std::string_view a : allowed) {
        if (a == value) return Ok();
    }
    return Fail(refusal);
}

RecordQuery OneMemberQuery(uint64_t member, int64_t page, int64_t pageSize, std::string status, std::string type,
                           std::string_view start, std::string_view end) {
    // Only paging is corrected here. Status and type pass unchanged, and the dates are trimmed
    // without being checked, so a bad date is not refused at this point.
    const Paging p = NormalizePaging(page, pageSize);
    return RecordQuery{member, p.page, p.pageSize, std::move(status), std::move(type), base::TrimSpace(start),
                       base::TrimSpace(end)};
}

}  // namespace tellam::infra::connector
