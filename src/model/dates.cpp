#include "model/dates.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>

namespace tellam::model {
namespace {

struct Civil {
    int year;
    int month;
    int day;
    auto operator<=>(const Civil&) const = default;
};

std::time_t ToSeconds(TimePoint t) {
    return static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count());
}

Civil LocalCivil(std::time_t s) {
    std::tm out{};
    ::localtime_r(&s, &out);
    return {out.tm_year + 1900, out.tm_mon + 1, out.tm_mday};
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Years whose every instant a time point holds: its nanosecond count
// reaches from 1677-09-21 to 2262-04-11.
constexpr int kFirstYear = 1678;
constexpr int kLastYear = 2261;

int Digits(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

}  // namespace

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && IsLeap(year)) return 29;
    return kDays[month - 1];
}

TimePoint LocalMidnight(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_isdst = -1;
    std::time_t s = std::mktime(&tm);
    const Civil want{year, month, day};
    // Where the clock jumps over midnight, mktime may answer with an instant
    // of the day before; where midnight happens twice it may pick the later
    // one. Either way, move to the first instant that shows the day.
    while (LocalCivil(s) < want) s += 60;
    while (LocalCivil(s - 60) == want) s -= 60;
    return std::chrono::system_clock::from_time_t(s);
}

TimePoint NormalizeDate(TimePoint t) {
    const Civil c = LocalCivil(ToSeconds(t));
    return LocalMidnight(c.year, c.month, c.day);
}

TimePoint Today(const base::Clock& clock) { return NormalizeDate(clock.Now()); }

TimePoint Today(TimePoint now) { return NormalizeDate(now); }

TimePoint AddCalendarMonthsClamped(TimePoint t, int months) {
    const Civil c = LocalCivil(ToSeconds(t));
    const int64_t k = int64_t{c.month} - 1 + months;
    // Floor division, so that stepping back crosses the year end.
    const int64_t years = k >= 0 ? k / 12 : -((-k + 11) / 12);
    const int year = static_cast<int>(c.year + years);
    const int month = static_cast<int>(k - 12 * years) + 1;
    const int day = std::min(c.day, DaysInMonth(year, month));
    return LocalMidnight(year, month, day);
}

namespace {

std::chrono::sys_days CivilDays(const Civil& c) {
    return std::chrono::year_month_day{std::chrono::year{c.year}, std::chrono::month{unsigned(c.month)},
                                       std::chrono::day{unsigned(c.day)}};
}

}  // namespace

Result<TimePoint> AddCalendarDays(TimePoint t, int64_t days) {
    // Every date a time point holds lies within about 213,000 days of any other.
    constexpr int64_t kSpan = int64_t{kLastYear - kFirstYear + 1} * 366;
    if (days > kSpan || days < -kSpan) return Fail(ErrDateOutOfRange);
    const std::chrono::year_month_day r{CivilDays(LocalCivil(ToSeconds(t))) + std::chrono::days{days}};
    const int year = int(r.year());
    if (year < kFirstYear || year > kLastYear) return Fail(ErrDateOutOfRange);
    return LocalMidnight(year, int(unsigned(r.month())), int(unsigned(r.day())));
}

int64_t CalendarDaysBetween(TimePoint from, TimePoint to) {
    return (CivilDays(LocalCivil(ToSeconds(to))) - CivilDays(LocalCivil(ToSeconds(from)))).count();
}

Result<TimePoint> ParseDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return Fail(ErrInvalidDate);
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') return Fail(ErrInvalidDate);
    }
    const int year = Digits(text.substr(0, 4));
    const int month = Digits(text.substr(5, 2));
    const int day = Digits(text.substr(8, 2));
    if (year < kFirstYear || year > kLastYear) return Fail(ErrInvalidDate);
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return Fail(ErrInvalidDate);
    return LocalMidnight(year, month, day);
}

std::string FormatDate(TimePoint t) {
    const Civil c = LocalCivil(ToSeconds(t));
    return fmt::format("{:04d}-{:02d}-{:02d}", c.year, c.month, c.day);
}

}  // namespace tellam::model
