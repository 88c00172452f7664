#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop/window_system.h"

namespace tellam::platform::desktop {

// An in-memory window system for tests: windows are added by hand, every
// action is recorded as "Action id" (for example "Raise 7") and changes the
// window's state the way a cooperative window manager would.
class FakeWindowSystem final : public WindowSystem {
public:
    struct WindowState {
        bool visible = true;
        bool minimised = false;
    };

    void AddWindow(WindowId id) { AddWindow(id, WindowState{}); }
    void AddWindow(WindowId id, WindowState state);
    void DestroyWindow(WindowId id);
    void SetActive(WindowId id);
    // A window manager that ignores activation requests (focus stealing
    // prevention).
    void SetRefuseActivation(bool refuse);
    std::vector<std::string> Calls() const;
    WindowState State(WindowId id) const;

    bool IsVisible(WindowId id) override;
    bool IsMinimised(WindowId id) override;
    [[nodiscard]] Status Show(WindowId id) override;
    [[nodiscard]] Status Restore(WindowId id) override;
    [[nodiscard]] Status Raise(WindowId id) override;
    [[nodiscard]] Status Activate(WindowId id) override;
    WindowId ActiveWindow() override;
    bool WaitActive(WindowId id, std::chrono::milliseconds timeout) override;

private:
    WindowState* FindLocked(WindowId id);
    [[nodiscard]] Status Record(const char* action, WindowId id);

    mutable std::mutex mu_;
    std::map<WindowId, WindowState> windows_;
    std::vector<std::string> calls_;
    WindowId active_ = 0;
    bool refuse_ = false;
};

}  // namespace tellam::platform::desktop
