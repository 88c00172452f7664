#pragma once

// Stand-ins for the popup window pool and the shell's event emitter.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "controller/event_emitter.h"
#include "controller/window_opener.h"

namespace tellam::testing {

class FakeWindows : public controller::WindowOpener {
public:
    bool AppExists() const override { return ready; }
    bool Acquire(const controller::WindowRequest& r) override {
        requests.push_back(r);
        return opens;
    }

    bool ready = true;  // the window shell application exists
    bool opens = true;  // the pool makes the window
    std::vector<controller::WindowRequest> requests;
};

// Every event emitted, in order.
class RecordedEvents {
public:
    struct Event {
        std::string name;
        nlohmann::json payload;
        bool operator==(const Event&) const = default;
    };

    controller::EventEmitter Emitter() {
        return [this](std::string_view name, const nlohmann::json& payload) {
            all.push_back({std::string(name), payload});
        };
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : all) out.push_back(e.name);
        return out;
    }

    std::vector<Event> all;
};

}  // namespace tellam::testing
