#pragma once

// Stand-ins for the popup window pool and the shell's event emitter.

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "controller/events.h"
#include "controller/window/window_opener.h"

namespace tellam::testing {

// Every field of a window request, for comparing requests.
inline auto Fields(const controller::WindowRequest& r) {
    return std::tuple(r.Kind, r.Route, r.Title, r.Width, r.Height, r.MinWidth, r.MinHeight, r.SizeKey,
                      r.SwitchEvent, r.SwitchID, r.ReuseEvent, r.Present);
}

class FakeWindows : public controller::WindowOpener {
public:
    bool AppExists() const override { return ready; }
    // The window is named after its kind, as "window-" and the kind.
    std::optional<std::string> Acquire(const controller::WindowRequest& r) override {
        requests.push_back(r);
        if (!opens) return std::nullopt;
        return "window-" + r.Kind;
    }

    bool ready = true;  // the window shell application exists
    bool opens = true;  // the pool makes the window
    std::vector<controller::WindowRequest> requests;
};

// The controllers' event channel, recording every event sent to all
// windows, in order.
class RecordedEvents {
public:
    struct Event {
        std::string name;
        nlohmann::json payload;
        bool operator==(const Event&) const = default;
    };

    RecordedEvents() {
        events->Attach([this](std::string name, nlohmann::json payload, std::string) {
            all.push_back({std::move(name), std::move(payload)});
        });
    }
    RecordedEvents(const RecordedEvents&) = delete;
    RecordedEvents& operator=(const RecordedEvents&) = delete;

    std::shared_ptr<controller::Events> events = std::make_shared<controller::Events>();
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : all) out.push_back(e.name);
        return out;
    }

    std::vector<Event> all;
};

}  // namespace tellam::testing
