#pragma once

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tellam::controller {

// Broadcasts an application event to every window. The shell's emitter does
// nothing while the window shell application does not exist, so callers emit
// without checking. An empty emitter drops every event.
// FIXME: replace with the shell's emitter once the window shell lands.
using EventEmitter = std::function<void(std::string_view name, const nlohmann::json& payload)>;

inline void Emit(const EventEmitter& emit, std::string_view name, const nlohmann::json& payload) {
    if (emit) emit(name, payload);
}

}  // namespace tellam::controller
