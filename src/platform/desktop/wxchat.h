#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/desktop/client_desktop.h"
#include "platform/desktop/window_system.h"

namespace tellam::platform::desktop {

// How one build of the WeChat desktop client shows itself. The program knows
// the client only through these facts.
struct WechatClientProfile {
    std::string_view name;
    // Executable names, compared ignoring case (ProcessRuns).
    std::vector<std::string_view> executables;
    // WM_CLASS values of its top-level windows (instance or class name,
    // exact); empty: no class test, every application window of its
    // processes counts.
    std::vector<std::string_view> windowClasses;
    // Titles of its main window, exact after trimming.
    std::vector<std::string_view> mainTitles;
};

// The clients the program recognises. The Windows client runs under Wine and
// keeps its Windows process name and titles there; its Windows window class
// has no X11 counterpart, and Wine's own WM_CLASS for it is not relied upon.
const std::vector<WechatClientProfile>& WechatClientProfiles();

// A separate top-level window of the client showing one conversation (or,
// from MainWindow, the main window).
struct ChatWindow {
    WindowId Handle = 0;
    std::string Title;
    bool Visible = false;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

struct WechatCapture {
    bool running = false;
    std::vector<ChatWindow> chats;  // in stacking order, top first
};

// The program's only contact with the WeChat client's windows: finds its
// processes and windows, tells its main window from its chat windows, brings
// a window to the front and types Ctrl+V and Ctrl+Alt+W. Reads nothing inside
// the client. Safe to call from any thread; one enumeration runs at a time in
// the whole process.
class Wxchat {
public:
    Wxchat(std::shared_ptr<ClientDesktop> desktop, std::shared_ptr<WindowSystem> windows,
           std::vector<WechatClientProfile> profiles = WechatClientProfiles());

    // At least one client process runs (false also when the list cannot be read).
    bool Running() const;
    [[nodiscard]] Result<WechatCapture> Capture() const;
    // The main window, visible or hidden; a visible one before a hidden one,
    // then the larger, then the one met first.
    std::optional<ChatWindow> MainWindow() const;
    // The first chat window whose trimmed title passes `test`; none without a test.
    std::optional<ChatWindow> FindFirst(const std::function<bool(std::string_view)>& test) const;

    // Restores the window and asks the window manager to activate it.
    [[nodiscard]] Status Focus(const ChatWindow& w) const;
    // Whether the window is, or within `timeout` becomes, the active one.
    bool IsActive(WindowId id, std::chrono::milliseconds timeout) const;

    // Ctrl+V and Ctrl+Alt+W into whichever window has the keyboard focus. A
    // sequence that fails part-way releases what it pressed, last first, so
    // that no modifier stays down for the operator's next keystrokes.
    [[nodiscard]] Status SendPaste() const;
    [[nodiscard]] Status SendShowMainWindowHotkey() const;

private:
    struct Enumerated {
        std::vector<std::uint32_t> pids;
        std::vector<TopLevelWindow> windows;
    };
    [[nodiscard]] Result<std::vector<std::uint32_t>> ClientPids() const;
    [[nodiscard]] Result<Enumerated> Enumerate() const;
    // The window belongs to a client process and passes that client's class test.
    bool IsClientWindow(const TopLevelWindow& w, const std::vector<ProcessEntry>& procs) const;
    bool IsMainTitle(std::string_view trimmed) const;
    [[nodiscard]] Status SendSequence(const std::vector<Key>& keys) const;

    std::shared_ptr<ClientDesktop> desktop_;
    std::shared_ptr<WindowSystem> windows_;
    std::vector<WechatClientProfile> profiles_;
};

// Samples the client's chat windows and reports each one that appears, or
// whose title changes, after a first sample that only records what is open.
// The table of known windows belongs to the task that runs the monitor.
class WechatMonitor {
public:
    using CaptureFn = std::function<Result<WechatCapture>()>;
    using OpenedFn = std::function<void(const std::string& title, WindowId handle)>;
    using FailedFn = std::function<void(const Error&)>;
    // Waits until the given instant, or until stop is requested; false when stopped.
    using SleepUntilFn = std::function<bool(std::chrono::system_clock::time_point, const std::stop_token&)>;

    WechatMonitor(std::chrono::milliseconds interval, CaptureFn capture, OpenedFn opened, FailedFn failed);

    // One sample: a failed capture keeps the table, a client that does not
    // run empties it and the next sample is a first one again.
    void Sample();

    // Samples at every interval on `now`'s clock until stop is requested.
    void Run(const std::stop_token& stop, const std::function<std::chrono::system_clock::time_point()>& now,
             const SleepUntilFn& sleepUntil);

private:
    std::chrono::milliseconds interval_;
    CaptureFn capture_;
    OpenedFn opened_;
    FailedFn failed_;
    std::vector<std::pair<WindowId, std::string>> known_;
    bool primed_ = false;
};

// Waits on the real clock's sleep, ending early when stop is requested.
bool SleepUntilOrStopped(std::chrono::system_clock::time_point until, const std::stop_token& stop);

}  // namespace tellam::platform::desktop
