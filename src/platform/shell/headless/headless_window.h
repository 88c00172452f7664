#pragma once

#include "platform/shell/native_window.h"
#include "platform/shell/window_core.h"

namespace tellam::platform::shell::headless {

class HeadlessBackend;

// A window that is only a record: each call changes the WindowCore state the
// way a real window would change and reports the matching events.
class HeadlessWindow final : public NativeWindow {
public:
    HeadlessWindow(WindowCore& core, HeadlessBackend& backend) : core_(core), backend_(backend) {}
    ~HeadlessWindow() override;

    void Show() override;
    void Hide() override;
    void Focus() override;
    void Minimise() override;
    void Unminimise() override;
    void Maximise() override;
    void Unmaximise() override;
    void SetFullscreen(bool on) override;
    void SetTitle(const std::string& title) override;
    void SetSize(Size size) override;
    void SetMinSize(Size size) override;
    void SetMaxSize(Size size) override;
    void SetPosition(Position pos) override;
    void Centre() override;
    void LoadURL(const std::string& url) override;
    void Destroy() override;
    std::uint64_t NativeHandle() override { return 0; }

private:
    void Resized(Size before);
    // Sets the minimum or maximum size and keeps the size within the limits.
    void SetLimit(Size WindowState::*limit, Size size);

    WindowCore& core_;
    HeadlessBackend& backend_;
    Size normal_size_;  // the size before maximising or full screen
    bool destroyed_ = false;
};

// The size a window of these limits takes when asked for `want` (0: no limit).
Size ClampSize(Size want, Size min, Size max);

}  // namespace tellam::platform::shell::headless
