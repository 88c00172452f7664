#include "infra/mobileweb/envelope.h"

#include "base/text.h"

namespace tellam::infra::mobileweb {

namespace http = platform::http;

namespace {

void WriteJSON(http::Response& resp, int status, const nlohmann::ordered_json& body) {
    resp.SetHeader("Content-Type", "application/json; charset=utf-8");
    resp.status = status;
    resp.body = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// The media type of a Content-Type value, lower-cased, without parameters.
std::string MediaType(std::string_view value) {
    return base::AsciiLower(base::TrimSpace(value.substr(0, value.find(';'))));
}

}  // namespace

APIError NewError(int status, std::string code, std::string message) {
    return APIError{status, std::move(code), std::move(message), {}};
}

APIError InternalError() { return NewError(500, "INTERNAL_ERROR", "服务器内部错误"); }
APIError BadRequest() { return NewError(400, "BAD_REQUEST", "请求数据格式不正确"); }
APIError PayloadTooLarge() { return NewError(413, "PAYLOAD_TOO_LARGE", "请求内容过大"); }

void WriteOK(http::Response& resp, const nlohmann::ordered_json& data) {
    WriteJSON(resp, 200, nlohmann::ordered_json{{"success", true}, {"data", data}});
}

void WriteError(http::Response& resp, const std::optional<APIError>& err) {
    const APIError e = err ? *err : InternalError();
    nlohmann::ordered_json body{{"success", false}, {"errorCode", e.Code}, {"errorMessage", e.Message}};
    if (!e.Fields.empty()) body["errors"] = nlohmann::json(e.Fields);
    WriteJSON(resp, e.Status, body);
}

namespace detail {

std::optional<APIError> ParseBody(const http::Request& req, nlohmann::json& out) {
    if (req.body.size() > kMaxBody) return PayloadTooLarge();
    // A form or text/plain body is what another site's page can post without
    // asking; only JSON is read.
    if (MediaType(req.Header("Content-Type").value_or("")) != "application/json") return BadRequest();
    std::istringstream in(req.body);
    try {
        // Reads one value and stops there, as a stream decoder does.
        in >> out;
    } catch (const nlohmann::json::exception&) {
        return BadRequest();
    }
    return std::nullopt;
}

}  // namespace detail

}  // namespace tellam::infra::mobileweb
