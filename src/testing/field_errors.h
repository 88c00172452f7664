#pragma once

#include <string>
#include <vector>

#include "apierr/error.h"
#include "apierr/validation_error.h"

namespace tellam::testing {

// The field errors an error carries; a failure of another kind comes back as
// one entry naming it, so that a comparison shows what went wrong instead.
inline std::vector<apierr::FieldError> FieldErrors(const Error& e) {
    const auto* v = e.As<apierr::ValidationError>();
    return v ? v->Errors : std::vector<apierr::FieldError>{{"<not a validation error>", e.Text()}};
}

// No entries for success.
inline std::vector<apierr::FieldError> FieldErrors(const Status& st) {
    return st ? std::vector<apierr::FieldError>{} : FieldErrors(st.error());
}

}  // namespace tellam::testing
