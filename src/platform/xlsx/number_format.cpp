/*
 * Turns the stored text of a numeric cell into what a spreadsheet would show for its format code.
 * RenderNumber parses the value, cuts the code down to its first section and picks one of three
 * ways: date, plain digits or General. Dates go through Tokenize, which splits the code into
 * parts, and RenderDate, which fills them in from the serial number. Codes that RenderPlain
 * refuses fall back to General, so a number gets some readable form. BuiltinFormatCode supplies
 * the code for formats known only by their id.
 */
#include "platform/xlsx/number_format.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

namespace tellam::platform::xlsx {

namespace {

constexpr std::string_view kAmPmChinese = "上午/下午";

// tolower is undefined for negative values other than EOF, and bytes of UTF-8 text are negative
// where char is signed; hence the cast.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(s[i]) != Lower(prefix[i])) return false;
    }
    return true;
}

// The first section of a format code: the one positive numbers use.
std::string_view FirstSection(std::string_view code) {
    // A semicolon inside quotes or after a backslash is text and does not end the section:
    // "#,##0.00;(#,##0.00)" gives "#,##0.00", while "0\";\"" is returned whole.
    bool quoted = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') quoted = !quoted;
        else if (!quoted && c == '\\') ++i;
        else if (!quoted && c == ';') return code.substr(0, i);
    }
    return code;
}

// --- Dates -----------------------------------------------------------------

enum class Part { Literal, Year, Month, Minute, Day, Hour, Second, AmPm, ElapsedHours, SubSecond };

// A piece of a date format. `width` is the number of letters or zeros written, so "yyyy" has 4; it
// stays 0 for literals and AM/PM marks.
struct Token {
    Part part = Part::Literal;
    int width = 0;
    std::string text;  // literal text, or the AM/PM form as written
};

bool IsDatePart(Part p) { return p != Part::Literal; }

// Splits a format section into date parts and literal text in one pass, then decides for each
// short "m" whether it means month or minute. Neighbouring literals are merged into one token.
std::vector<Token> Tokenize(std::string_view code) {
    std::vector<Token> out;
    auto literal = [&out](std::string_view t) {
        if (!out.empty() && out.back().part == Part::Literal) out.back().text += t;
        else out.push_back({Part::Literal, 0, std::string(t)});
    };
    for (size_t i = 0; i < code.size();) {
        const char c = code[i];
        if (c == '"') {
            size_t end = code.find('"', i + 1);
            // An unclosed quote runs to the end of the code; `i` then lands past the end and the
            // loop stops.
            if (end == std::string_view::npos) end = code.size();
            literal(code.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (c == '\\' && i + 1 < code.size()) {
            literal(code.substr(i + 1, 1));
            i += 2;
            continue;
        }
        if (c == '[') {
            size_t end = code.find(']', i);
            if (end == std::string_view::npos) end = code.size();
            std::string_view inner = code.substr(i + 1, end - i - 1);
            // "[h]" counts hours beyond a day, so it is the one bracket that yields a part; its
            // width is the number of characters inside.
            if (!inner.empty() && Lower(inner[0]) == 'h') out.push_back({Part::ElapsedHours, int(inner.size()), {}});
            // Colours, conditions and locale tags ([$-804]) show nothing.
            i = end + 1;
            continue;
        }
        if (c == '_' || c == '*') {  // padding: a blank in place of the next character
            // "_" leaves a blank, while "*" vanishes together with its fill character.
            if (c == '_') literal(" ");
            i += 2;
            continue;
        }
        if (code.substr(i).starts_with(kAmPmChinese)) {
            out.push_back({Part::AmPm, 0, std::string(kAmPmChinese)});
            i += kAmPmChinese.size();
            continue;
        }
        // AM/PM has to be taken whole before single letters are looked at, or its M would be read
        // as a month.
        if (StartsWithNoCase(code.substr(i), "AM/PM")) {
            out.push_back({Part::AmPm, 0, "AM/PM"});
            i += 5;
            continue;
        }
        if (StartsWithNoCase(code.substr(i), "A/P")) {
            out.push_back({Part::AmPm, 0, "A/P"});
            i += 3;
            continue;
        }
        const char l = Lower(c);
        if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's') {
            size_t j = i;
            while (j < code.size() && Lower(code[j]) == l) ++j;
            // "m" starts out as a month; the pass at the end may turn it into a minute.
            Part p = l == 'm' ? Part::Month : l == 'd' ? Part::Day : l == 'h' ? Part::Hour
                     : l == 's' ? Part::Second : Part::Year;
            out.push_back({p, int(j - i), {}});
            i = j;
            continue;
        }
        // A point and zeros directly after seconds are fractions: "mmss.0" ends in a SubSecond of
        // width 1. Elsewhere the point is literal, as in "yyyy.m.d".
        if (c == '.' && i + 1 < code.size() && code[i + 1] == '0' && !out.empty() &&
            out.back().part == Part::Second) {
            size_t j = i + 1;
            while (j < code.size() && code[j] == '0') ++j;
            out.push_back({Part::SubSecond, int(j - i - 1), {}});
            i = j;
            continue;
        }
        literal(code.substr(i, 1));
        ++i;
    }
    // "m" is the minute right after an hour or right before a second.
    for (size_t k = 0; k < out.size(); ++k) {
        // The nearest date part on each side decides, skipping literals and AM/PM. In "yyyy/m/d
        // h:mm" the first "m" has a year before and a day after and stays a month, the second
        // follows the hour and becomes a minute. In "mm:ss" the seconds after it decide. Three
        // letters or more are a month name.
        if (out[k].part != Part::Month || out[k].width > 2) continue;
        // The test comes before the decrement, so the unsigned index stops at 0 and a first token
        // has nothing to look back at.
        for (size_t b = k; b-- > 0;) {
            if (!IsDatePart(out[b].part) || out[b].part == Part::AmPm) continue;
            if (out[b].part == Part::Hour || out[b].part == Part::ElapsedHours) out[k].part = Part::Minute;
            break;
        }
        for (size_t a = k + 1; a < out.size() && out[k].part == Part::Month; ++a) {
            if (!IsDatePart(out[a].part) || out[a].part == Part::AmPm) continue;
            if (out[a].part == Part::Second) out[k].part = Part::Minute;
            break;
        }
    }
    return out;
}

// May hold days no real calendar has: RenderDate fills in 1900-02-29 and 1900-01-00 for two
// special serials.
struct CivilDate {
    int64_t year;
    int month;
    int day;
};

// The proleptic Gregorian date `days` days after 1970-01-01.
CivilDate FromDays(int64_t days) {
    // Counts from 0000-03-01, so that a leap day falls at the end of its year, and splits the
    // count into eras of 400 years or 146097 days. For 0 this gives 719468: era 4, day 135080 of
    // the era, year 369 of the era, day 306 of that year, month index 10 from March, hence
    // 1970-01-01.
    days += 719468;
    // Integer division truncates towards zero; the shift makes it round down for negative counts.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Days from 1970-01-01 to the given date.
int64_t ToDays(int64_t y, int m, int d) {
    // The inverse of FromDays. January and February belong to the year that began the March
    // before: 1970-01-01 is counted in 1969, as day 306 of year 369 in era 4, which comes out as
    // 0.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

constexpr std::array<std::string_view, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                      "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

// Serials beyond the spreadsheet's own calendar (10000-01-01 and after, or
// negative) are shown as plain numbers.
constexpr double kLastSerial = 2958466.0;

std::string RenderDate(double serial, std::string_view code, bool date1904) {
    // Rounding to whole milliseconds absorbs the error of binary fractions; truncating could show
    // a third of a day as 7:59:59 instead of 8:00:00. The caller passes no negative serial, so
    // quotient and remainder are not negative either. 45292.5 gives day 45292 and 43200000 ms,
    // which is noon on 2024-01-01.
    const int64_t totalMs = std::llround(serial * 86400000.0);
    int64_t dayNumber = totalMs / 86400000;
    int64_t msOfDay = totalMs % 86400000;
    CivilDate date{};
    if (date1904) {
        // In the 1904 system serial 0 is 1904-01-01 itself, and no day needs special care.
        date = FromDays(ToDays(1904, 1, 1) + dayNumber);
    } else if (dayNumber == 60) {
        date = {1900, 2, 29};  // the day the 1900 system counts though it never was
    } else if (dayNumber == 0) {
        // A serial below 1 is a time without a date, shown on day 0 of January 1900. The month
        // stays 1 so that the lookup in kMonths is valid.
        date = {1900, 1, 0};
    } else {
        // The invented 29 February shifts the base by a day: serial 1 counts from 1899-12-31 and
        // gives 1900-01-01, serial 61 counts from 1899-12-30 and gives 1900-03-01.
        date = FromDays(ToDays(1899, 12, dayNumber < 60 ? 31 : 30) + dayNumber);
    }
    const int64_t weekday = ((ToDays(1899, 12, 30) + dayNumber) % 7 + 7 + 4) % 7;  // 1970-01-01 was a Thursday
    const int hour = int(msOfDay / 3600000);
    const int minute = int(msOfDay / 60000 % 60);
    const int second = int(msOfDay / 1000 % 60);
    const int ms = int(msOfDay % 1000);

    auto tokens = Tokenize(code);
    bool twelveHour = false;
    // Has to be known before any hour is written, since in "h:mm AM/PM" the mark comes after the
    // hour.
    for (const auto& t : tokens) twelveHour = twelveHour || t.part == Part::AmPm;
    // Without fractions of a second shown, seconds are rounded.
    bool fractions = false;
    for (const auto& t : tokens) fractions = fractions || t.part == Part::SubSecond;
    int h = hour, mi = minute, s = second;
    // The carry runs on into minutes and hours: 12:34:59.6 becomes 12:35:00, and "h:mm" shows
    // 12:35.
    if (!fractions && ms >= 500) {
        if (++s == 60) {
            s = 0;
            if (++mi == 60) {
                mi = 0;
                ++h;  // a rounded 23:59:59.5 stays on its day, as the spreadsheet shows it
            }
        }
    }
    std::string out;
    auto two = [](int v, int width) { return width >= 2 ? fmt::format("{:02}", v) : std::to_string(v); };
    for (const auto& t : tokens) {
        switch (t.part) {
            case Part::Literal: out += t.text; break;
            case Part::Year:
                // One or two letters give the last two digits, 2024 as "24"; three or more give
                // the full year.
                out += t.width <= 2 ? fmt::format("{:02}", date.year % 100) : fmt::format("{:04}", date.year);
                break;
            case Part::Month:
                if (t.width <= 2) out += two(date.month, t.width);
                else if (t.width == 3) out += kMonths[date.month - 1].substr(0, 3);
                else if (t.width == 4) out += kMonths[date.month - 1];
                else out += kMonths[date.month - 1].substr(0, 1);
                break;
            case Part::Day:
                if (t.width <= 2) out += two(date.day, t.width);
                else if (t.width == 3) out += kWeekdays[weekday].substr(0, 3);
                else out += kWeekdays[weekday];
                break;
            case Part::Hour: {
                int shown = h;
                // Midnight and noon both show as 12, and 15 shows as 3.
                if (twelveHour) shown = h % 12 == 0 ? 12 : h % 12;
                out += two(shown, t.width);
                break;
            }
            // Whole days are added as hours: serial 1.5 in "[h]:mm:ss" gives 36:00:00.
            case Part::ElapsedHours: out += two(int(dayNumber * 24 + h), t.width); break;
            case Part::Minute: out += two(mi, t.width); break;
            case Part::Second: out += two(s, t.width); break;
            // Cut off rather than rounded, since a round-up would have to carry into seconds: 987
            // ms at width 1 gives ".9". Milliseconds are the finest unit kept, hence the limit of
            // 3.
            case Part::SubSecond: out += "." + fmt::format("{:03}", ms).substr(0, size_t(std::min(t.width, 3))); break;
            case Part::AmPm:
                if (t.text == kAmPmChinese) out += h < 12 ? "上午" : "下午";
                else if (t.text == "A/P") out += h < 12 ? "A" : "P";
                else out += h < 12 ? "AM" : "PM";
                break;
        }
    }
    return out;
}

// --- Numbers ----------------------------------------------------------------

std::string StripZeros(std::string s) {
    // Without a point the zeros at the end count: "100" must not become "1".
    if (s.find('.') == std::string::npos) return s;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string General(double x) {
    // Also catches negative zero, which would otherwise depend on the conversions below.
    if (x == 0) return "0";
    // Whole numbers print without point or exponent; the bound keeps them well inside the range of
    // int64_t.
    if (x == std::floor(x) && std::fabs(x) < 1e15) return fmt::format("{}", static_cast<int64_t>(x));
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3.
    std::string s = fmt::format("{:.15g}", x);
    // The "g" form switches to an exponent for very small and very large values; those are written
    // out instead, so 1e-05 becomes 0.00001.
    if (s.find_first_of("eE") != std::string::npos) s = StripZeros(fmt::format("{:.20f}", x));
    return s;
}

std::string Group(std::string digits) {
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        // A comma goes wherever the digits left are a multiple of three: "1234567" gets one before
        // the 2 and one before the 5. The input must be bare digits, as a sign would be counted as
        // one.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// A format made of digit placeholders with literal text around them
// ("0.00", "#,##0", "0%", "0.00\"元\""); nullopt-like empty result when the
// code has no placeholder or uses what is not rendered here (exponents,
// fractions).
bool RenderPlain(double x, std::string_view code, std::string& out) {
    // Text is collected in `before` until the first placeholder and in `after` from then on.
    // `done` is set by the first unquoted, unescaped character that ends the number.
    std::string before, after;
    int decimals = 0;
    bool grouping = false, percent = false, placeholders = false, inFraction = false, done = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            size_t end = code.find('"', i + 1);
            if (end == std::string_view::npos) end = code.size();
            (placeholders ? after : before) += code.substr(i + 1, end - i - 1);
            // The loop's own ++i steps over the closing quote.
            i = end;
            continue;
        }
        if (c == '\\' && i + 1 < code.size()) {
            (placeholders ? after : before) += code[++i];
            continue;
        }
        if (c == '[') {
            size_t end = code.find(']', i);
            i = end == std::string_view::npos ? code.size() : end;
            continue;
        }
        if (c == '_' || c == '*') {
            if (c == '_') (placeholders ? after : before) += ' ';
            ++i;
            continue;
        }
        // Quoted and escaped characters were consumed above, so a "/" inside literal text does not
        // lead to a refusal.
        if (c == 'E' || c == 'e' || c == '/' || c == '?') return false;
        if (c == '0' || c == '#') {
            // A second group of digits, as in "000-0000", is not rendered here.
            if (done) return false;
            placeholders = true;
            if (inFraction) ++decimals;
            continue;
        }
        if (c == '.' && placeholders && !done && !inFraction) {
            inFraction = true;
            continue;
        }
        if (c == '.' && !placeholders) {  // ".00" starts with the point
            placeholders = true;
            inFraction = true;
            continue;
        }
        if (c == ',' && placeholders && !inFraction && !done) {
            grouping = true;
            continue;
        }
        // The sign scales the value and is also kept as text by the lines below: 0.256 in "0%"
        // gives "26%".
        if (c == '%') percent = true;
        if (placeholders) {
            done = true;
            after += c;
        } else {
            before += c;
        }
    }
    if (!placeholders) return false;
    double v = percent ? x * 100 : x;
    const bool negative = v < 0;
    // The sign is left out here so that Group sees digits only and the minus can go in front of
    // `before`. 1234.5 in "#,##0.00" becomes "1234.50", then "1,234" and ".50".
    std::string digits = fmt::format("{:.{}f}", std::fabs(v), decimals);
    std::string whole = digits.substr(0, digits.find('.'));
    std::string frac = decimals > 0 ? digits.substr(digits.find('.')) : std::string();
    if (grouping) whole = Group(whole);
    // A value that rounds to zero loses its minus: -0.001 in "0.00" shows as "0.00".
    const bool zero = digits.find_first_not_of("0.") == std::string::npos;
    out = (negative && !zero ? "-" : "") + before + whole + frac + after;
    return true;
}

}  // namespace

// An id not listed yields an empty code, which RenderNumber shows as General.
std::string_view BuiltinFormatCode(int id) {
    switch (id) {
        case 1: return "0";
        case 2: return "0.00";
        case 3: return "#,##0";
        case 4: return "#,##0.00";
        case 9: return "0%";
        case 10: return "0.00%";
        case 11: return "0.00E+00";
        case 12: return "# ?/?";
        case 13: return "# ?\?/?\?";
        case 14: return "yyyy/m/d";
        case 15: return "d-mmm-yy";
        case 16: return "d-mmm";
        case 17: return "mmm-yy";
        case 18: return "h:mm AM/PM";
        case 19: return "h:mm:ss AM/PM";
        case 20: return "h:mm";
        case 21: return "h:mm:ss";
        case 22: return "yyyy/m/d h:mm";
        case 27: case 36: case 50: case 52: case 57: return "yyyy\"年\"m\"月\"";
        case 28: case 29: case 51: case 53: case 54: case 58: return "m\"月\"d\"日\"";
        case 30: return "m-d-yy";
        case 31: return "yyyy\"年\"m\"月\"d\"日\"";
        case 32: return "h\"时\"mm\"分\"";
        case 33: return "h\"时\"mm\"分\"ss\"秒\"";
        case 34: case 55: return "上午/下午h\"时\"mm\"分\"";
        case 35: case 56: return "上午/下午h\"时\"mm\"分\"ss\"秒\"";
        case 37: return "#,##0 ;(#,##0)";
        case 38: return "#,##0 ;[Red](#,##0)";
        case 39: return "#,##0.00;(#,##0.00)";
        case 40: return "#,##0.00;[Red](#,##0.00)";
        case 45: return "mm:ss";
        case 46: return "[h]:mm:ss";
        case 47: return "mmss.0";
        case 48: return "##0.0E+0";
        case 49: return "@";
        default: return {};
    }
}

bool IsDateFormat(std::string_view code) {
    // An AM/PM mark alone does not make a date. Quoted text and brackets yield no such parts
    // either, so the "d" in "[Red]0.00" is not taken for a day.
    for (const auto& t : Tokenize(FirstSection(code))) {
        if (t.part != Part::Literal && t.part != Part::AmPm) return true;
    }
    return false;
}

std::string RenderNumber(std::string_view value, std::string_view code, bool date1904) {
    double x = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), x);
    // Anything but one complete, finite number is returned as it came, for example "12abc", "inf"
    // or an empty value.
    if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(x)) return std::string(value);
    const std::string_view section = FirstSection(code);
    if (section.empty() || StartsWithNoCase(section, "General") || section == "@") {
        // "@" keeps the stored text, so "1.50" stays "1.50" where General would give "1.5".
        return section == "@" ? std::string(value) : General(x);
    }
    // Dates must be tried first: RenderPlain would accept "mmss.0" as the text "mmss" with one
    // decimal.
    if (IsDateFormat(section)) {
        if (x < 0 || x >= kLastSerial) return General(x);
        return RenderDate(x, section, date1904);
    }
    std::string out;
    if (RenderPlain(x, section, out)) return out;
    return General(x);
}

}  // namespace tellam::platform::xlsx
