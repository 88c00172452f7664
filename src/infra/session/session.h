#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace tellam::infra::session {

using TimePoint = std::chrono::system_clock::time_point;

// The logged-in account as it was at login; also the payload of
// "session-changed". An AdminID of 0 means nobody is logged in, and the
// default TimePoint stands for "no time" (written as 0001-01-01T00:00:00Z).
struct Session {
    uint64_t AdminID = 0;
    std::string Username;
    std::string Nickname;
    std::string Role;
    TimePoint LoginAt{};

    bool operator==(const Session&) const = default;
};

// Local time in RFC 3339 form with the fraction of the second (up to nine
// digits, trailing zeros dropped) and the zone offset ("Z" for UTC):
// "2024-05-01T10:20:30.123456789+08:00"; the zero TimePoint as
// base::kZeroTimeText.
std::string FormatRFC3339Nano(TimePoint t);

// Reads RFC 3339 text with or without a fraction; "Z" or "+hh:mm"/"-hh:mm"
// (base::ParseTimeTextStrict).
[[nodiscard]] Result<TimePoint> ParseRFC3339(std::string_view text);

// Decodes a session from JSON text. Unknown keys are ignored and missing or
// null ones keep their zero value; a value of the wrong kind is an error.
[[nodiscard]] Result<Session> SessionFromJson(std::string_view text);

// The session as the JSON object of the session file and of the event, keys
// in the order admin_id, username, nickname, role, login_at (kept by
// nlohmann::ordered_json).
template <class BasicJson>
void to_json(BasicJson& j, const Session& s) {
    j = BasicJson::object();
    j["admin_id"] = s.AdminID;
    j["username"] = s.Username;
    j["nickname"] = s.Nickname;
    j["role"] = s.Role;
    j["login_at"] = FormatRFC3339Nano(s.LoginAt);
}

}  // namespace tellam::infra::session
