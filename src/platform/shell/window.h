#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "platform/shell/window_core.h"
#include "platform/shell/window_event.h"
#include "platform/shell/window_options.h"

namespace tellam::platform::shell {

// A handle to one window, cheap to copy. What callers can rely on:
// - Every call may come from any thread. Commands are carried out on the UI
//   thread and the call returns once they are done (directly when already on
//   the UI thread, so no deadlock there). Queries answer from the shell's
//   record of the window without waiting for the UI thread.
// - A handle stays safe after its window closed (or the application ended):
//   commands do nothing, queries answer as for a closed, hidden window, and
//   Exists() is false.
// - Hooks (On) run on worker threads, each hook getting its events one at a
//   time and in order. Closing hooks (OnClosing) run on the UI thread before
//   the window closes, by the operator or by Close(); any may cancel.
class Window {
public:
    Window() = default;
    explicit Window(std::shared_ptr<WindowCore> core) : core_(std::move(core)) {}

    explicit operator bool() const { return core_ != nullptr; }
    const std::string& Name() const;
    bool Exists() const;

    void Show();
    void Hide();
    // Gives a visible window the keyboard focus; a hidden window stays hidden.
    void Focus();
    // Un-minimises a minimised window, else leaves full screen, else
    // un-maximises.
    void Restore();
    void Minimise();
    void Maximise();
    void Unmaximise();
    void ToggleMaximise();
    void SetFullscreen(bool on);
    // Asks the closing hooks, then closes.
    void Close();
    void Centre();
    void SetTitle(std::string title);
    void SetSize(int width, int height);
    void SetMinSize(int width, int height);
    void SetMaxSize(int width, int height);
    void SetPosition(int x, int y);
    // Loads a path of the page bundle ("/#/members").
    void SetURL(std::string url);

    std::string Title() const;
    std::string URL() const;
    Size GetSize() const;
    Size MinSize() const;
    Position GetPosition() const;
    bool IsVisible() const;  // a minimised window counts as visible
    bool IsMinimised() const;
    bool IsMaximised() const;
    bool IsFullscreen() const;
    bool IsFocused() const;
    bool IsFrameless() const;
    // The X11 window id; 0 for none (closed, or the headless backend).
    std::uint64_t NativeHandle() const;

    // Broadcasts an application event with this window's name as sender.
    [[nodiscard]] Status Emit(std::string name, nlohmann::json data = nullptr) const;

    HookId On(WindowEventKind kind, std::function<void(const WindowEvent&)> hook) const;
    HookId OnClosing(std::function<void(ClosingEvent&)> hook) const;
    void Off(HookId id) const;

    const std::shared_ptr<WindowCore>& Core() const { return core_; }

private:
    // Runs `fn` with the native window on the UI thread, if the window still exists.
    void OnUi(const std::function<void(NativeWindow&, WindowCore&)>& fn) const;
    WindowState StateOrClosed() const;

    std::shared_ptr<WindowCore> core_;
};

}  // namespace tellam::platform::shell
