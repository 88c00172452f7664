#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/shell/log.h"
#include "platform/shell/native_window.h"
#include "platform/shell/serial_queue.h"
#include "platform/shell/window_event.h"
#include "platform/shell/window_options.h"
#include "platform/shell/window_owner.h"

namespace tellam::platform::shell {

// What the shell knows of a window, kept up to date by the backend.
struct WindowState {
    std::string title;
    std::string url;
    Size size;
    Size minSize;
    Size maxSize;
    Position position;
    bool visible = false;
    bool minimised = false;
    bool maximised = false;
    bool fullscreen = false;
    bool focused = false;
    bool frameless = false;
    bool resizable = true;
    bool fileDrop = false;
};

using HookId = std::uint64_t;

// The shared part of one window behind every Window handle: its name, its
// state, its event hooks and (on the UI thread) its native window. It
// outlives the window itself, so a handle to a closed window stays safe.
class WindowCore {
public:
    WindowCore(std::string name, std::weak_ptr<WindowOwner> owner, WindowState initial, WorkerPool& events, PanicHandler panic);

    const std::string& Name() const { return name_; }
    std::weak_ptr<WindowOwner> Owner() const { return owner_; }

    bool Alive() const;
    WindowState State() const;
    void Update(const std::function<void(WindowState&)>& fn);

    // UI thread: the backend's window, null before creation and after it is gone.
    NativeWindow* Native() const { return native_.get(); }
    void SetNative(std::unique_ptr<NativeWindow> native);

    HookId On(WindowEventKind kind, std::function<void(const WindowEvent&)> hook);
    HookId OnClosing(std::function<void(ClosingEvent&)> hook);
    void Off(HookId id);

    // Hands the event to every hook of its kind (each in order, on a worker).
    void Fire(WindowEvent e);
    // UI thread: asks the closing hooks; true when none cancelled.
    bool RunClosingHooks();
    // UI thread: the window is gone; marks the core dead, drops the native
    // window and the hooks and tells the application. Idempotent.
    void MarkGone();

private:
    struct Hook {
        HookId id;
        WindowEventKind kind;
        std::function<void(const WindowEvent&)> fn;
        std::shared_ptr<SerialQueue> queue;
    };
    struct ClosingHook {
        HookId id;
        std::function<void(ClosingEvent&)> fn;
    };

    const std::string name_;
    const std::weak_ptr<WindowOwner> owner_;
    WorkerPool& events_;
    PanicHandler panic_;
    mutable std::mutex mu_;
    bool alive_ = true;
    WindowState state_;
    HookId next_hook_ = 1;
    std::vector<Hook> hooks_;
    std::vector<ClosingHook> closing_;
    std::unique_ptr<NativeWindow> native_;
};

}  // namespace tellam::platform::shell
