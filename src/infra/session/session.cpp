#include "infra/session/session.h"

#include <time.h>

#include <cstdio>
#include <limits>
#include <optional>

namespace tellam::infra::session {
namespace {

using namespace std::chrono;

// The instant the zero TimePoint stands for in text: 0001-01-01T00:00:00Z,
// in seconds since 1970.
constexpr int64_t kZeroTimeUnix = -62135596800;

const Error ErrBadTime = Error::New("时间格式无效");

// Reads exactly `n` decimal digits at s[pos], advancing pos.
std::optional<int> Digits(std::string_view s, size_t& pos, size_t n) {
    if (pos + n > s.size()) return std::nullopt;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = s[pos + i];
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    pos += n;
    return v;
}

bool Expect(std::string_view s, size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

Error DecodeError(std::string_view what) { return Error::New("会话内容无效：" + std::string(what)); }

template <class T>
Status ReadText(const nlohmann::json& obj, const char* key, T& out) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return Ok();
    if (!it->is_string()) return Fail(DecodeError(std::string(key) + " 不是文本"));
    out = it->template get<std::string>();
    return Ok();
}

}  // namespace

std::string FormatRFC3339Nano(TimePoint t) {
    if (t == TimePoint{}) return "0001-01-01T00:00:00Z";
    auto secs = floor<seconds>(t);
    auto nanos = duration_cast<nanoseconds>(t - secs).count();
    time_t tt = static_cast<time_t>(secs.time_since_epoch().count());
    struct tm tm{};
    localtime_r(&tt, &tm);
    char out[96];
    size_t n = strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S", &tm);
    if (nanos != 0) {
        char frac[16];
        std::snprintf(frac, sizeof frac, ".%09lld", static_cast<long long>(nanos));
        std::string_view f(frac);
        while (f.back() == '0') f.remove_suffix(1);
        n += static_cast<size_t>(std::snprintf(out + n, sizeof out - n, "%.*s", static_cast<int>(f.size()), f.data()));
    }
    long off = tm.tm_gmtoff;
    if (off == 0) {
        std::snprintf(out + n, sizeof out - n, "Z");
    } else {
        char sign = off < 0 ? '-' : '+';
        if (off < 0) off = -off;
        std::snprintf(out + n, sizeof out - n, "%c%02ld:%02ld", sign, off / 3600, (off % 3600) / 60);
    }
    return out;
}

Result<TimePoint> ParseRFC3339(std::string_view s) {
    size_t p = 0;
    auto year = Digits(s, p, 4);
    if (!year || !Expect(s, p, '-')) return Fail(ErrBadTime);
    auto month = Digits(s, p, 2);
    if (!month || !Expect(s, p, '-')) return Fail(ErrBadTime);
    auto day = Digits(s, p, 2);
    if (!day || !Expect(s, p, 'T')) return Fail(ErrBadTime);
    auto hour = Digits(s, p, 2);
    if (!hour || !Expect(s, p, ':')) return Fail(ErrBadTime);
    auto minute = Digits(s, p, 2);
    if (!minute || !Expect(s, p, ':')) return Fail(ErrBadTime);
    auto second = Digits(s, p, 2);
    if (!second) return Fail(ErrBadTime);
    int64_t nanos = 0;
    if (p < s.size() && s[p] == '.') {
        ++p;
        size_t digits = 0;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
            if (++digits > 9) return Fail(ErrBadTime);
            nanos = nanos * 10 + (s[p++] - '0');
        }
        if (digits == 0) return Fail(ErrBadTime);
        for (; digits < 9; ++digits) nanos *= 10;
    }
    int offset = 0;
    if (Expect(s, p, 'Z')) {
    } else if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        int sign = s[p++] == '-' ? -1 : 1;
        auto oh = Digits(s, p, 2);
        if (!oh || !Expect(s, p, ':')) return Fail(ErrBadTime);
        auto om = Digits(s, p, 2);
        if (!om || *oh > 23 || *om > 59) return Fail(ErrBadTime);
        offset = sign * (*oh * 3600 + *om * 60);
    } else {
        return Fail(ErrBadTime);
    }
    if (p != s.size()) return Fail(ErrBadTime);

    year_month_day ymd{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                       std::chrono::day(static_cast<unsigned>(*day))};
    if (!ymd.ok() || *hour > 23 || *minute > 59 || *second > 59) return Fail(ErrBadTime);
    const int64_t unix = sys_days(ymd).time_since_epoch().count() * 86400 + *hour * 3600 + *minute * 60 +
                         *second - offset;
    if (unix == kZeroTimeUnix && nanos == 0) return TimePoint{};
    // A time point counts nanoseconds in 64 bits: about the years 1678 to 2262.
    constexpr int64_t kMaxSecs = std::numeric_limits<int64_t>::max() / 1000000000 - 1;
    if (unix > kMaxSecs || unix < -kMaxSecs) return Fail(ErrBadTime);
    return TimePoint(duration_cast<TimePoint::duration>(seconds(unix) + nanoseconds(nanos)));
}

Result<Session> SessionFromJson(std::string_view text) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        return Fail(DecodeError(e.what()));
    }
    Session s;
    if (j.is_null()) return s;
    if (!j.is_object()) return Fail(DecodeError("不是 JSON 对象"));
    if (auto it = j.find("admin_id"); it != j.end() && !it->is_null()) {
        if (!it->is_number_unsigned()) return Fail(DecodeError("admin_id 不是非负整数"));
        s.AdminID = it->get<uint64_t>();
    }
    TL_CHECK(ReadText(j, "username", s.Username));
    TL_CHECK(ReadText(j, "nickname", s.Nickname));
    TL_CHECK(ReadText(j, "role", s.Role));
    std::string login_at;
    TL_CHECK(ReadText(j, "login_at", login_at));
    if (!login_at.empty()) {
        auto t = ParseRFC3339(login_at);
        if (!t) return Fail(DecodeError("login_at " + t.error().Text()));
        s.LoginAt = *t;
    } else if (auto it = j.find("login_at"); it != j.end() && it->is_string()) {
        return Fail(DecodeError("login_at " + ErrBadTime.Text()));
    }
    return s;
}

}  // namespace tellam::infra::session
