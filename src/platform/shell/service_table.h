#pragma once

#include <expected>
#include <functional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "platform/shell/bound_service.h"
#include "platform/shell/log.h"

namespace tellam::platform::shell {

// The table service → method → handler behind every page call. Calls may
// come from many threads at once; binding happens before the application
// runs (binding later is safe too, but pages may not see the method yet).
class ServiceTable {
public:
    // Fails for an empty name or a service bound twice.
    [[nodiscard]] Status Bind(BoundService service);

    // Checks the arguments (a JSON array with the method's arity; otherwise a
    // TypeError naming the method with the expected and received counts),
    // runs the method and returns its JSON result or its CallError. A method
    // that throws is reported to `panic` and fails as a RuntimeError.
    std::expected<AnswerJson, CallError> Call(std::string_view service, std::string_view method,
                                                  const nlohmann::json& args, const CallContext& ctx,
                                                  const PanicHandler& panic) const;

    // The bound services in binding order (for start-up and shutdown hooks).
    std::vector<const BoundService*> Services() const;

private:
    mutable std::shared_mutex mu_;
    // Stable addresses: services are never removed.
    std::vector<std::unique_ptr<BoundService>> services_;
};

}  // namespace tellam::platform::shell
