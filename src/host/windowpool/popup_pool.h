#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "infra/logger/logger.h"
#include "host/windowpool/popup.h"
#include "controller/window/window_request.h"
#include "host/windowpool/timers.h"
#include "host/windowpool/window_adapters.h"
#include "host/windowsize/window_size_manager.h"
#include "platform/shell/app.h"
#include "platform/shell/window.h"

namespace tellam::host::windowpool {

using Request = controller::WindowRequest;

// Every business window besides the main, login and updater windows. The
// pool keeps one window per kind and brings it back when the kind is asked
// for again; keeps one hidden spare window whose page bundle has already
// loaded, so that a new popup needs no web view start-up; hands the focus
// back when the hidden spare steals it; relays dropped files to the pages;
// and closes everything at logout.
//
// Locks: one acquisition lock per kind, then `mu_`. `mu_` is never held
// across a call into the window shell, whose calls wait for the UI thread
// while the UI thread's closing hooks take `mu_`.
class PopupPool : public std::enable_shared_from_this<PopupPool> {
public:
    static constexpr std::chrono::milliseconds kFallbackShow{2000};
    static constexpr std::chrono::milliseconds kRefillAfterOpen{1200};
    static constexpr std::chrono::milliseconds kRefillAfterLogin{3000};
    static constexpr std::chrono::milliseconds kReadyWarning{10000};

    static constexpr int kSpareWidth = 520;
    static constexpr int kSpareHeight = 660;
    static constexpr std::string_view kSpareTitle = "预热中";
    static constexpr std::string_view kSpareURL = "/#/warmup";

    struct Deps {
        std::shared_ptr<Timers> timers;  // null: real timers
        PresentFn present;               // null: windows are never forced to the front
    };

    PopupPool(std::shared_ptr<infra::logger::Logger> log, std::shared_ptr<windowsize::WindowSizeManager> sizes, Deps deps);
    ~PopupPool();
    PopupPool(const PopupPool&) = delete;
    PopupPool& operator=(const PopupPool&) = delete;

    // The shell application the pool opens its windows in. Until it is
    // attached (and after it is gone) the pool opens nothing.
    void AttachApp(const std::shared_ptr<platform::shell::App>& app);
    std::shared_ptr<platform::shell::App> App() const;

    // The open window of the request's kind, brought back, or a new one (the
    // spare when it is ready); nullopt without an application or when the
    // shell makes no window. Returns without waiting for the page.
    std::optional<platform::shell::Window> Acquire(const Request& req);

    void OnSessionChanged(bool loggedIn);
    // The spare's page reports it has loaded; other names are ignored.
    void OnReady(std::string_view name);
    // From now on no spare is made (a run started hidden).
    void SetQuiet(bool quiet);

    // The pool's windows in the order they were opened, hidden ones included.
    std::vector<Popup> Popups() const;
    // The route of the kind's open window, nullopt when the kind is closed.
    std::optional<std::string> Route(std::string_view kind) const;
    // The kind of the pool window that had the focus last ("" before any);
    // a hidden spare that takes the focus hands it back to that window.
    std::string LastFocusedKind() const;

private:
    enum class Path { Preset, Create };

    std::shared_ptr<std::mutex> AcquireLock(const std::string& kind);
    std::optional<platform::shell::Window> AcquireOn(platform::shell::App& app, const Request& req);
    void Reuse(platform::shell::Window& w, const Request& req);
    void ApplyTo(platform::shell::Window& w, const Request& req);
    std::optional<platform::shell::Window> Create(platform::shell::App& app, const Request& req);
    windowsize::Size RestoreSize(const Request& req) const;
    std::string NextName();
    void Present(const platform::shell::Window& w);
    void TrackClose(const platform::shell::Window& w, const std::string& kind);
    void ForgetLocked(const std::string& kind, const std::string& name);
    void WatchFileDrop(const platform::shell::Window& w);
    void ScheduleRefill(std::chrono::milliseconds delay);
    bool RefillBlockedLocked() const;
    void Refill();
    void RestoreFocus();

    const std::shared_ptr<infra::logger::Logger> log_;
    const std::shared_ptr<windowsize::WindowSizeManager> sizes_;
    const std::shared_ptr<Timers> timers_;
    const PresentFn present_;

    mutable std::mutex mu_;
    std::weak_ptr<platform::shell::App> app_;
    std::map<std::string, platform::shell::Window, std::less<>> assigned_;
    std::map<std::string, std::string, std::less<>> routes_;
    std::map<std::string, std::string, std::less<>> titles_;
    std::vector<std::string> order_;
    std::map<std::string, std::shared_ptr<std::mutex>, std::less<>> acquireLocks_;
    std::optional<platform::shell::Window> preset_;
    std::string presetName_;
    bool presetReady_ = false;
    bool presetPending_ = false;
    std::string lastFocusedKind_;
    std::uint64_t seq_ = 0;
    bool quiet_ = false;
    bool loggedIn_ = false;
    std::optional<TimerId> refillTimer_;
};

// The program's pool over real timers.
std::shared_ptr<PopupPool> New(std::shared_ptr<infra::logger::Logger> log, std::shared_ptr<windowsize::WindowSizeManager> sizes,
                          PresentFn present = {});

}  // namespace tellam::host::windowpool
