#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/shell/global_shortcuts.h"

namespace tellam::platform::shell::headless {

// Recording global hotkeys for tests: combinations can be marked as taken by
// another program, and presses are simulated.
class FakeGlobalShortcuts final : public GlobalShortcuts {
public:
    explicit FakeGlobalShortcuts(std::function<void(std::string, std::function<void()>)> run)
        : run_(std::move(run)) {}

    [[nodiscard]] Status Register(std::string accelerator, std::function<void()> action) override;
    [[nodiscard]] Status Unregister(std::string_view accelerator) override;
    std::vector<std::string> Registered() const override;

    // Registering this combination fails as taken until released.
    void SetTaken(const std::string& accelerator, bool taken);
    // Simulates the combination being pressed; false when nothing is registered for it.
    bool Press(const std::string& accelerator);

private:
    std::function<void(std::string, std::function<void()>)> run_;
    mutable std::mutex mu_;
    std::map<std::string, std::function<void()>> registered_;  // canonical text → action
    std::set<std::string> taken_;
};

}  // namespace tellam::platform::shell::headless
