#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tellam::platform::shell {

enum class LogLevel { Debug, Info, Warn, Error };

// The shell logs through the program's logger, which lives in a higher layer;
// the program hands it in as this function. It may be called from any thread.
using LogFn = std::function<void(LogLevel, std::string_view message, const nlohmann::json& attrs)>;

// A callback of the program threw. `context` names the kind of callback
// ("event listener session-changed", "bound method Member.List").
struct PanicInfo {
    std::string context;
    std::string message;
};
using PanicHandler = std::function<void(const PanicInfo&)>;

}  // namespace tellam::platform::shell
