/*
 * Turns a reseller identity into one line of JSON and back, and converts its binding time between
 * a time point and text. Encoding writes the fields that differ from their defaults, so decoding
 * starts from a default Info and fills in what it finds. Both time functions work on wall-clock
 * time, which is the UTC time plus the offset. Decoding failures wrap one shared error with the
 * key or detail at fault, and no partly filled Info is returned.
 */
#include "infra/distribution/install_file.h"

#include <time.h>

#include <cstdint>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tellam::infra::distribution {
namespace {

using namespace std::chrono;

const Error ErrDamaged = Error::New("分销员绑定文件格式不正确");

// Reads `width` decimal digits at `pos`, or -1 when they are not all digits.
int Digits(std::string_view s, size_t pos, size_t width) {
    // This check lets ParseZonedTime ask for fields before it has tested the length of its text.
    // Callers ask for at most nine digits, and 999999999 still fits an int.
    if (pos + width > s.size()) return -1;
    int v = 0;
    for (size_t i = pos; i < pos + width; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

Status Damaged(std::string_view what) { return Fail(Error::Wrap(what, ErrDamaged)); }

// Leaves `out` untouched when the key is missing or null, so its default stays. T is bool or
// std::string; a value of another JSON kind is refused, not converted.
template <class T>
Status ReadField(const nlohmann::json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return Ok();
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) return Damaged(key);
        out = it->get<bool>();
    } else {
        if (!it->is_string()) return Damaged(key);
        out = it->get<std::string>();
    }
    return Ok();
}

}  // namespace

ZonedTime LocalZoned(system_clock::time_point t) {
    time_t secs = system_clock::to_time_t(t);
    struct tm tm{};
    localtime_r(&secs, &tm);
    // tm_gmtoff is in seconds east of UTC; the cast drops anything beyond whole minutes, the
    // precision of Offset and of the text form.
    return ZonedTime{t, duration_cast<minutes>(seconds(tm.tm_gmtoff))};
}

std::string FormatZonedTime(const ZonedTime& t) {
    // The sum's UTC fields read as local wall time: 02:20:30 with +480 minutes reads 10:20:30.
    // Before 1970, floor still gives the right day and a remainder that is not negative.
    auto wall = t.Time + t.Offset;
    auto day = floor<days>(wall);
    year_month_day ymd{day};
    hh_mm_ss hms{floor<nanoseconds>(wall - day)};
    std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                  hms.hours().count(), hms.minutes().count(), hms.seconds().count());
    if (auto ns = hms.subseconds().count(); ns != 0) {
        // Padding to nine digits keeps the leading zeros: 5000000 ns becomes "005000000" and, with
        // the trailing zeros cut, ".005".
        std::string frac = fmt::format("{:09}", ns);
        frac.erase(frac.find_last_not_of('0') + 1);
        out += "." + frac;
    }
    const auto off = t.Offset.count();
    // The sign is split off first, since / and % on a negative count would give two negative
    // parts: -210 becomes "-03:30".
    const auto abs = off < 0 ? -off : off;
    out += fmt::format("{}{:02}:{:02}", off < 0 ? '-' : '+', abs / 60, abs % 60);
    return out;
}

Result<ZonedTime> ParseZonedTime(std::string_view s) {
    const Error bad = Error::New("时间格式不正确：" + std::string(s));
    int y = Digits(s, 0, 4), mo = Digits(s, 5, 2), d = Digits(s, 8, 2);
    int h = Digits(s, 11, 2), mi = Digits(s, 14, 2), sec = Digits(s, 17, 2);
    // The size test comes first so that the indexing after it stays in range; 20 is the 19
    // characters up to the seconds and at least one for the zone.
    if (s.size() < 20 || y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || sec < 0 || s[4] != '-' || s[7] != '-' ||
        (s[10] != 'T' && s[10] != 't') || s[13] != ':' || s[16] != ':')
        return Fail(bad);
    year_month_day ymd{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    if (!ymd.ok() || h > 23 || mi > 59 || sec > 59) return Fail(bad);
    size_t pos = 19;
    int64_t ns = 0;
    if (s[pos] == '.') {
        size_t start = ++pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
        size_t n = pos - start;
        if (n == 0 || n > 9) return Fail(bad);
        ns = Digits(s, start, n);
        // Scales the digits to nanoseconds: ".5" reads as 5 with n = 1, and eight multiplications
        // make 500000000.
        for (size_t i = n; i < 9; ++i) ns *= 10;
    }
    minutes offset{0};
    if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        int oh = Digits(s, pos + 1, 2), om = Digits(s, pos + 4, 2);
        if (oh < 0 || om < 0 || pos + 3 >= s.size() || s[pos + 3] != ':' || oh > 23 || om > 59) return Fail(bad);
        offset = minutes(oh * 60 + om);
        // The sign is applied to the sum, so "-00:30" keeps its minus and gives -30 minutes.
        if (s[pos] == '-') offset = -offset;
        pos += 6;
    } else {
        return Fail(bad);
    }
    if (pos != s.size()) return Fail(bad);
    // The fields are combined as if they were UTC, then the offset is taken off: 10:20:30 at
    // +08:00 is 02:20:30 UTC.
    auto wall = sys_days(ymd) + hours(h) + minutes(mi) + seconds(sec) + nanoseconds(ns);
    return ZonedTime{time_point_cast<system_clock::duration>(wall - offset), offset};
}

std::string EncodeInstallFile(const Info& info) {
    nlohmann::ordered_json j;
    j["version"] = kInstallFileVersion;
    if (!info.Code.empty()) j["code"] = info.Code;
    if (!info.Name.empty()) j["name"] = info.Name;
    if (info.HideAboutContact) j["hideAboutContact"] = true;
    if (!info.Meta.empty()) j["meta"] = info.Meta;
    if (info.BoundAt) j["boundAt"] = FormatZonedTime(*info.BoundAt);
    if (!info.BoundVersion.empty()) j["boundVersion"] = info.BoundVersion;
    // Texts come from the build and the program; replace rather than throw on
    // invalid UTF-8 so that an odd build setting cannot stop the binding.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

Result<Info> DecodeInstallFile(std::string_view bytes) {
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
    // tests.
    nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return Fail(Error::Wrap("不是 JSON 对象", ErrDamaged));
    auto version = j.find("version");
    if (version == j.end() || !version->is_number_integer() || version->get<int64_t>() < 1)
        return Fail(Error::Wrap("缺少版本号", ErrDamaged));
    Info info;
    TL_CHECK(ReadField(j, "code", info.Code));
    TL_CHECK(ReadField(j, "name", info.Name));
    TL_CHECK(ReadField(j, "hideAboutContact", info.HideAboutContact));
    TL_CHECK(ReadField(j, "boundVersion", info.BoundVersion));
    if (auto meta = j.find("meta"); meta != j.end() && !meta->is_null()) {
        if (!meta->is_object()) return Fail(Error::Wrap("meta", ErrDamaged));
        for (auto it = meta->begin(); it != meta->end(); ++it) {
            if (!it->is_string()) return Fail(Error::Wrap("meta", ErrDamaged));
            info.Meta[it.key()] = it->get<std::string>();
        }
    }
    std::string boundAt;
    TL_CHECK(ReadField(j, "boundAt", boundAt));
    if (!boundAt.empty()) {
        auto t = ParseZonedTime(boundAt);
        if (!t) return Fail(Error::Wrap("boundAt", ErrDamaged));
        info.BoundAt = *t;
    }
    return info;
}

}  // namespace tellam::infra::distribution
