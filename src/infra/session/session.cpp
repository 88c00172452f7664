/*
 * Turns stored session JSON into a Session and converts its timestamps to and from text. Decoding
 * is strict about types but lenient about absence: a missing or null field keeps its default,
 * while a value of the wrong kind fails the whole session.
 */
#include "infra/session/session.h"

#include <cstdint>
#include <limits>

#include "base/json_error.h"
#include "base/time_text.h"

namespace tellam::infra::session {
namespace {

const Error ErrBadTime = Error::New("时间格式无效");

Error DecodeError(std::string_view what) { return Error::New("会话内容无效：" + std::string(what)); }

template <class T>
Status ReadText(const nlohmann::json& obj, const char* key, T& out) {
    auto it = obj.find(key);
    // Returns success without touching `out`, so the caller's default stands.
    if (it == obj.end() || it->is_null()) return Ok();
    if (!it->is_string()) return Fail(DecodeError(std::string(key) + " 不是文本"));
    out = it->template get<std::string>();
    return Ok();
}

}  // namespace

std::string FormatRFC3339Nano(TimePoint t) {
    // A default TimePoint means no time and gets the fixed zero text instead of being formatted as
    // a date.
    return t == TimePoint{} ? std::string(base::kZeroTimeText) : base::FormatTimeText(t);
}

Result<TimePoint> ParseRFC3339(std::string_view s) {
    auto t = base::ParseTimeTextStrict(s);
    if (!t) return Fail(ErrBadTime);
    return *t;
}

Result<Session> SessionFromJson(std::string_view text) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        const Error why = JsonError(e);
        return Fail(Error::WithCause("会话内容无效：" + why.Text(), why));
    }
    Session s;
    // A JSON null is an empty session, not an error.
    if (j.is_null()) return s;
    if (!j.is_object()) return Fail(DecodeError("不是 JSON 对象"));
    if (auto it = j.find("admin_id"); it != j.end() && !it->is_null()) {
        // The parser marks only non-negative integers as unsigned, so -1, 1.0 and "1" are all
        // refused here.
        if (!it->is_number_unsigned()) return Fail(DecodeError("admin_id 不是非负整数"));
        s.AdminID = it->get<uint64_t>();
        // Record ids are the engines' signed 64-bit keys: a larger one names
        // nobody, and every query with it would fail with a range error.
        if (s.AdminID > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return Fail(DecodeError("admin_id 超出编号范围"));
        }
    }
    TL_CHECK(ReadText(j, "username", s.Username));
    TL_CHECK(ReadText(j, "nickname", s.Nickname));
    TL_CHECK(ReadText(j, "role", s.Role));
    std::string login_at;
    TL_CHECK(ReadText(j, "login_at", login_at));
    // An empty login_at can mean absent, null or an empty string. The first two are accepted; the
    // second lookup below singles out the empty string and rejects it.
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
