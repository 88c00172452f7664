#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "infra/session/session_manager.h"
#include "host/hotkeys.h"
#include "service/desktop/menu_shortcuts.h"
#include "platform/shell/app.h"
#include "platform/shell/menu.h"

namespace tellam::host {

// The application menu: the top menus and items the logged-in account's role
// allows, with their keyboard shortcuts, handed to the window shell (which
// binds each item accelerator in every window of the program). Items move
// the main page by emitting "menu-navigate", open the page's profile and
// password dialogs ("user-modal-open"), log out, or open the updater.
//
// One per application. Built menus are cached per role, so a login, logout
// or store change re-applies a cached tree; a shortcut save or the end of
// capture rebuilds.
//
// Locking: `mu_` serialises Refresh, ReloadShortcuts and SetCapture and every
// call into the shell's menu and key bindings made here. Item actions take no
// menu lock (the capture flag is atomic).
class AppMenu : public std::enable_shared_from_this<AppMenu> {
public:
    struct Options {
        std::shared_ptr<platform::shell::App> app;
        std::shared_ptr<infra::session::SessionManager> sessions;
        std::shared_ptr<infra::config::Config> cfg;
        std::shared_ptr<infra::logger::Logger> log;
        // Consulted by navigation items, which do nothing while a hotkey is
        // being recorded. May be null.
        std::shared_ptr<GlobalHotkeys> hotkeys;
        // "检查更新": opens the updater window. May be empty.
        std::function<void()> openUpdater;
    };

    // Creates the menu; the caller refreshes it (Refresh) and connects the
    // refresh events (ListenForRefresh).
    static std::shared_ptr<AppMenu> New(Options opts);

    // Applies the menu of the current session's role.
    void Refresh();
    // After menu shortcuts were saved: drops the cached menus and applies anew.
    void ReloadShortcuts();
    // Capture mode: on removes every accelerator of the menu and every key
    // binding the menu made, so that a combination can be recorded; off
    // rebuilds and applies the menu of the current (or last requested) role.
    void SetCapture(bool on);
    bool Capturing() const { return capture_.load(); }

    // Refreshes on "session-changed", "store-changed" and when the
    // application has started.
    void ListenForRefresh();

    // What the settings screen lists: the rows visible to the current session.
    std::vector<service::MenuShortcutAction> CurrentShortcutActions() const;
    // The stored overrides in canonical form.
    service::ShortcutMap CurrentShortcutOverrides() const;

    service::MenuRole CurrentRole() const;

private:
    explicit AppMenu(Options opts);

    void ApplyLocked(service::MenuRole role);
    std::shared_ptr<platform::shell::Menu> Build(service::MenuRole role);
    void SyncBindingsLocked(const service::ShortcutMap& accels);
    void RemoveAppliedBindingsLocked();
    void StripMenuAcceleratorsLocked();

    // Item actions.
    void Navigate(const std::string& route) const;
    void OpenUserModal(const std::string& which) const;
    void Logout() const;
    void Emit(const std::string& name, const std::string& payload) const;

    Options opts_;
    mutable std::mutex mu_;
    std::map<service::MenuRole, std::shared_ptr<platform::shell::Menu>> menus_;
    std::set<std::string, std::less<>> applied_accels_;
    std::atomic<bool> capture_{false};
    std::optional<service::MenuRole> last_key_;
};

// For the settings screen, which holds the menu only once the application
// exists: service::ErrAppNotReady before that.
[[nodiscard]] Result<std::vector<service::MenuShortcutAction>> CurrentMenuShortcutActions(const AppMenu* menu);
[[nodiscard]] Result<service::ShortcutMap> CurrentMenuShortcutOverrides(const AppMenu* menu);

// Switches capture mode of the hotkeys and of the menu together. Switching on
// fails, leaving the menu as it is, when the hotkeys refuse (not ready yet).
// Switching off always leaves capture in both, so that a hotkey that cannot
// be registered again never keeps the menu's accelerators away; that
// hotkey's failure is returned.
[[nodiscard]] Status SetAcceleratorCapture(GlobalHotkeys& hotkeys, AppMenu* menu, bool on);

}  // namespace tellam::host
