#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace tellam::base {

// One failed check of a request, named by the JSON path the page sent
// ("items[1].itemId") so that the page can show the message beside that field.
struct FieldError {
    std::string Field;
    std::string Message;

    bool operator==(const FieldError&) const = default;
};

// The one structured error the pages receive: every failed request field, in
// the order of the request record's fields.
struct ValidationError {
    std::vector<FieldError> Errors;

    // The messages joined by "；" (full-width semicolon), in list order.
    std::string Text() const;

    bool operator==(const ValidationError&) const = default;
};

void to_json(nlohmann::json& j, const FieldError& e);
void from_json(const nlohmann::json& j, FieldError& e);
void to_json(nlohmann::json& j, const ValidationError& v);
void from_json(const nlohmann::json& j, ValidationError& v);

// The error a bound method returns for failed checks: its text is the joined
// messages, its payload (and so its JSON form) the ValidationError itself.
Error ToError(ValidationError v);

// A validation error about a single field, for checks that only the service
// can make (a wrong old password, a pattern that does not compile).
Error SingleFieldError(std::string field, std::string message);

}  // namespace tellam::base
