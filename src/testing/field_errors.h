#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/validation_error.h"

namespace tellam::base {

// How a failed comparison shows a field error.
inline void PrintTo(const FieldError& e, std::ostream* os) { *os << "{" << e.Field << ": " << e.Message << "}"; }

}  // namespace tellam::base

namespace tellam::testing {

// The field errors an error carries; a failure of another kind comes back as
// one entry naming it, so that a comparison shows what went wrong instead.
inline std::vector<base::FieldError> FieldErrors(const Error& e) {
    const auto* v = e.As<base::ValidationError>();
    return v ? v->Errors : std::vector<base::FieldError>{{"<not a validation error>", e.Text()}};
}

// Only whether a call succeeded, and its error.
template <class T>
Status Outcome(const Result<T>& r) {
    if (r) return Ok();
    return Fail(r.error());
}

// No entries for success.
inline std::vector<base::FieldError> FieldErrors(const Status& st) {
    return st ? std::vector<base::FieldError>{} : FieldErrors(st.error());
}

}  // namespace tellam::testing
