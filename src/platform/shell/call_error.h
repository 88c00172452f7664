#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace tellam::platform::shell {

// How a failed page call reaches the page: {"kind","message","cause"}.
//   "TypeError"      the arguments did not fit the method (count or types);
//                    the method did not run;
//   "ReferenceError" no such service or method;
//   "RuntimeError"   the method returned an error: its text, and as cause
//                    the error's JSON form (Error::ToJson).
struct CallError {
    std::string kind;
    std::string message;
    nlohmann::json cause;

    static CallError TypeError(std::string message);
    static CallError ReferenceError(std::string message);
    static CallError Runtime(const Error& err);

    nlohmann::json ToJson() const;
};

}  // namespace tellam::platform::shell
