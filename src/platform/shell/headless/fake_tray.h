#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/shell/tray.h"

namespace tellam::platform::shell::headless {

// A recording tray for tests: keeps what was set; clicks are simulated and
// run their actions through `run` (the application's callback runner).
class FakeTray final : public Tray {
public:
    explicit FakeTray(std::function<void(std::string, std::function<void()>)> run) : run_(std::move(run)) {}

    [[nodiscard]] Status Set(TrayOptions opts) override;
    void Remove() override;
    bool HostConnected() const override;

    void SetHostConnected(bool connected);
    std::optional<TrayOptions> Current() const;
    // Simulates a click on the icon; false when there is no icon.
    bool Click();
    // Simulates choosing the first item with this label (in submenus too).
    bool ClickItem(const std::string& label);

private:
    std::function<void(std::string, std::function<void()>)> run_;
    mutable std::mutex mu_;
    std::optional<TrayOptions> current_;
    bool connected_ = true;
};

}  // namespace tellam::platform::shell::headless
