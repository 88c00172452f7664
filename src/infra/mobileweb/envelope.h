#pragma once

// The phone API's answers: every route answers in one JSON envelope, the
// data of a success or the fixed code and Chinese text of a failure, and
// reads its request body through ReadJSON.

#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/validation_error.h"
#include "infra/validator/decode.h"
#include "infra/validator/encode.h"
#include "infra/validator/schema.h"
#include "platform/http/http.h"

namespace tellam::infra::mobileweb {

// Request bodies beyond this are refused with 413.
inline constexpr std::size_t kMaxBody = 1024 * 1024;

// One failed API answer: the HTTP status, a fixed upper-case code, a
// sentence for the user and, for broken request rules, the fields.
struct APIError {
    int Status = 500;
    std::string Code;
    std::string Message;
    std::vector<base::FieldError> Fields;
};

APIError NewError(int status, std::string code, std::string message);

// The failures the server itself gives, before any route's own checks.
APIError InternalError();      // 500 "INTERNAL_ERROR" "服务器内部错误"
APIError BadRequest();         // 400 "BAD_REQUEST" "请求数据格式不正确"
APIError PayloadTooLarge();    // 413 "PAYLOAD_TOO_LARGE" "请求内容过大"

// 200 with {"success":true,"data":…}, the keys in the order written (a
// record's in the order it declares them).
void WriteOK(platform::http::Response& resp, const nlohmann::ordered_json& data);
template <validator::Described T>
void WriteOK(platform::http::Response& resp, const T& data) {
    WriteOK(resp, validator::Encode(data));
}

// The error's status with {"success":false,"errorCode","errorMessage"} and,
// when it names fields, "errors"; without an error, InternalError().
void WriteError(platform::http::Response& resp, const std::optional<APIError>& err);

namespace detail {
// The body as one JSON value, or the failure to answer with: a body over
// kMaxBody, one sent as anything but JSON, or no JSON value at its start.
std::optional<APIError> ParseBody(const platform::http::Request& req, nlohmann::json& out);
}  // namespace detail

// Reads the request body into `out`: the first JSON value only (what follows
// it is not read), unknown keys ignored, declared keys matched in any
// letter case. None on success; 413 PayloadTooLarge for a body over 1 MiB;
// 400 BadRequest for a body that is empty, not JSON, sent under another
// content type, or of the wrong shape for `out`.
template <validator::Described T>
std::optional<APIError> ReadJSON(const platform::http::Request& req, T& out) {
    nlohmann::json j;
    if (auto err = detail::ParseBody(req, j)) return err;
    auto decoded = validator::Decode<T>(j, validator::KeyMatch::AnyCase);
    if (!decoded) return BadRequest();
    out = std::move(*decoded);
    return std::nullopt;
}

}  // namespace tellam::infra::mobileweb
