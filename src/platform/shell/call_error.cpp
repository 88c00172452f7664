/*
 * Builds the failures a page call can end in and turns them into the JSON object the page
 * receives.
 */
#include "platform/shell/call_error.h"

namespace tellam::platform::shell {

CallError CallError::TypeError(std::string message) { return {"TypeError", std::move(message), nullptr}; }

CallError CallError::ReferenceError(std::string message) {
    return {"ReferenceError", std::move(message), nullptr};
}

// Only this kind carries a cause; the other two leave it null.
CallError CallError::Runtime(const Error& err) { return {"RuntimeError", err.Text(), err.ToJson()}; }

// The null cause is written too, so the object has the same three keys for every kind.
nlohmann::json CallError::ToJson() const {
    return {{"kind", kind}, {"message", message}, {"cause", cause}};
}

}  // namespace tellam::platform::shell
