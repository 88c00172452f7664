/*
 * Converts lists of field errors to and from JSON and wraps them in an Error, so that one value
 * carries both readable text and structured data.
 */
#include "base/validation_error.h"

namespace tellam::base {

std::string ValidationError::Text() const {
    std::string out;
    for (std::size_t i = 0; i < Errors.size(); ++i) {
        if (i > 0) out += "；";
        out += Errors[i].Message;
    }
    return out;
}

void to_json(nlohmann::json& j, const FieldError& e) {
    j = nlohmann::json{{"field", e.Field}, {"message", e.Message}};
}

void from_json(const nlohmann::json& j, FieldError& e) {
    j.at("field").get_to(e.Field);
    j.at("message").get_to(e.Message);
}

void to_json(nlohmann::json& j, const ValidationError& v) {
    // An empty list is still a list: pages read `cause.errors` without a null check.
    j = nlohmann::json{{"errors", nlohmann::json::array()}};
    for (const FieldError& e : v.Errors) j["errors"].push_back(e);
}

// A null list reads as empty, but a missing "errors" key makes at() throw.
void from_json(const nlohmann::json& j, ValidationError& v) {
    const nlohmann::json& errors = j.at("errors");
    v.Errors = errors.is_null() ? std::vector<FieldError>{} : errors.get<std::vector<FieldError>>();
}

Error ToError(ValidationError v) {
    // The text has to be built before `v` is moved into the payload; afterwards its messages may
    // be gone.
    std::string text = v.Text();
    return Error::WithPayload(std::move(text), std::move(v));
}

Error SingleFieldError(std::string field, std::string message) {
    return ToError(ValidationError{{FieldError{std::move(field), std::move(message)}}});
}

}  // namespace tellam::base
