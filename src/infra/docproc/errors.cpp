/*
 * Turns the two payload structs into Errors that carry them, with the cause's text appended when
 * there is one, and gives their JSON forms, which leave the cause out.
 */
#include "infra/docproc/errors.h"

#include <nlohmann/json.hpp>

namespace tellam::infra::docproc {

// The payloads' JSON forms, as a page would receive them.
void to_json(nlohmann::json& j, const RejectError& r) { j = {{"code", r.Code}, {"reason", r.Reason}}; }
void to_json(nlohmann::json& j, const ConversionError& c) {
    j = {{"code", c.Code}, {"stage", c.Stage}, {"message", c.Message}, {"detail", c.Detail}};
}

namespace {

template <class P>
tellam::Error WithOptionalCause(const std::string& text, const P& payload) {
    // Without a cause the text stands alone; reason "A" with a cause reading "B" gives "A: B". The
    // payload keeps its own copy of the cause either way.
    if (!payload.Err) return tellam::Error::WithPayload(text, payload);
    return tellam::Error::WithPayload(text + ": " + payload.Err->Text(), payload, *payload.Err);
}

}  // namespace

tellam::Error RejectError::ToError() const { return WithOptionalCause(Reason, *this); }

tellam::Error Reject(std::string code, std::string reason) {
    return RejectError{std::move(code), std::move(reason), std::nullopt}.ToError();
}

tellam::Error Reject(std::string code, std::string reason, const tellam::Error& cause) {
    return RejectError{std::move(code), std::move(reason), cause}.ToError();
}

tellam::Error ConversionError::ToError() const { return WithOptionalCause(Message, *this); }

}  // namespace tellam::infra::docproc
