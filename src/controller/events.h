#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tellam::controller {

// Sends one application event to the windows: its name, its payload and the
// window it comes from or is meant for (empty: for everybody).
using EmitFn = std::function<void(std::string name, nlohmann::json data, std::string sender)>;

// The controllers' way out to the windows. The window shell attaches its
// emitter once its application exists; events raised before that go nowhere,
// as nobody could have heard them.
class Events {
public:
    void Attach(EmitFn emit) {
        std::lock_guard lock(mu_);
        emit_ = std::move(emit);
    }

    void Emit(std::string name, nlohmann::json data, std::string sender = {}) const {
        EmitFn emit;
        {
            std::lock_guard lock(mu_);
            emit = emit_;
        }
        if (emit) emit(std::move(name), std::move(data), std::move(sender));
    }

private:
    mutable std::mutex mu_;
    EmitFn emit_;
};

// The events of an object below the controllers (the receipt queue), raised
// for every window through `events`.
inline std::function<void(std::string_view, nlohmann::json)> BroadcastTo(std::shared_ptr<Events> events) {
    return [events = std::move(events)](std::string_view name, nlohmann::json data) {
        if (events) events->Emit(std::string(name), std::move(data));
    };
}

}  // namespace tellam::controller
