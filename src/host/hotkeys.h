#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "infra/session/session_manager.h"
#include "platform/shell/app.h"
#include "platform/shell/global_shortcuts.h"
#include "service/desktop/global_shortcuts.h"

namespace tellam::host {

// Brings the main window up: the main window for a session, else the login
// window. The application shell provides it.
using EnsureMainUI = std::function<void()>;

class GlobalHotkeys;

// One hotkey action with what pressing it does.
struct GlobalShortcutAction {
    std::string_view ID;
    std::string_view Label;
    std::string_view StandaloneKey;
    void (GlobalHotkeys::*builtin)();
};

// The system-wide hotkeys: today one, the boss key that hides the main window
// or brings it back. One instance per program; it exists before start-up
// initialises it (answering service::ErrAppNotReady until then), because the menu and
// the settings screen hold it from the start.
//
// Locking: `mu_` guards entries, capture and binding, and every register and
// unregister with the shell happens under it. The hotkey callbacks take no
// lock. The menu never holds its own lock while calling in here.
class GlobalHotkeys : public std::enable_shared_from_this<GlobalHotkeys> {
public:
    using Shortcuts = std::map<std::string, std::string, std::less<>>;  // action id → accelerator

    static std::shared_ptr<GlobalHotkeys> New() { return std::shared_ptr<GlobalHotkeys>(new GlobalHotkeys()); }

    // Start-up: takes the application's global-shortcut manager, reads the
    // configured combinations and registers them once the application has
    // started. Does nothing without an application. Call once, before Run.
    void Init(std::shared_ptr<platform::shell::App> app, std::shared_ptr<infra::session::SessionManager> sessions,
              std::shared_ptr<infra::config::Config> cfg, std::shared_ptr<infra::logger::Logger> log, EnsureMainUI ensure_main_ui);

    std::vector<service::GlobalShortcutItem> Items() const;
    // The configured combinations, set ones only.
    Shortcuts Values() const;

    // A settings save: ends capture, registers the new combinations and, when
    // one fails, puts the previous ones back and returns the failure (a
    // service::GlobalShortcutError payload). Actions in `tolerated` (those whose value
    // the save did not change) may fail again without failing the save.
    [[nodiscard]] Status Apply(const Shortcuts& values, const std::set<std::string, std::less<>>& tolerated);

    // Capture mode: on unregisters every hotkey so that the settings page can
    // record a combination; off registers them again. Leaving capture always
    // leaves it, even when a hotkey cannot be registered again (that failure
    // is returned; the other hotkeys are registered all the same).
    [[nodiscard]] Status SetCapture(bool on);
    bool Capturing() const;

    // Registers the configured combinations afresh (the application-started step).
    [[nodiscard]] Status Reconcile();

    // The boss key: hides a visible main window; otherwise brings it up for a
    // logged-in operator; otherwise does nothing.
    void ToggleMainWindow();

private:
    GlobalHotkeys() = default;

    struct Entry {
        const GlobalShortcutAction* action;
        std::string current;
        std::string registered;
    };
    enum class OnFailure { Stop, KeepGoing };

    void UnregisterAllLocked();
    [[nodiscard]] Status ReconcileLocked(const std::set<std::string, std::less<>>& tolerated, OnFailure mode);
    void RestoreLocked(const Shortcuts& snapshot);
    void Debug(std::string_view msg) const;

    mutable std::mutex mu_;
    std::shared_ptr<platform::shell::App> app_;
    std::shared_ptr<infra::session::SessionManager> sessions_;
    std::shared_ptr<infra::config::Config> cfg_;
    std::shared_ptr<infra::logger::Logger> log_ = infra::logger::NewDiscard();
    EnsureMainUI ensure_main_ui_;
    std::vector<Entry> entries_;
    bool capture_ = false;
    platform::shell::GlobalShortcuts* binding_ = nullptr;
};

// Every hotkey action, in the order the settings screen lists them.
std::span<const GlobalShortcutAction> GlobalShortcutActions();

}  // namespace tellam::host
