/*
 * Turns the current session's role into a menu tree, hands it to the shell and keeps the shell's
 * key bindings in step with it. A refresh reads the role, takes the tree for it from a per-role
 * cache or builds it, sets it on the app, then drops bindings the new tree no longer carries.
 * Capture mode interrupts this path: requested roles are only remembered, and ending capture
 * rebuilds from the last one. Clicks take a separate path without the lock: the item callbacks
 * check session and capture state at that moment, then emit an event, log out or open the updater.
 */
#include "host/menu.h"

#include "service/desktop/normalize_accelerator.h"
#include "service/desktop/not_ready.h"

namespace tellam::host {

namespace shell = platform::shell;

std::shared_ptr<AppMenu> AppMenu::New(Options opts) { return std::shared_ptr<AppMenu>(new AppMenu(std::move(opts))); }

AppMenu::AppMenu(Options opts) : opts_(std::move(opts)) {
    // Later code dereferences the logger unchecked, so it must never be null. The other options
    // may be null and are tested where they are used.
    if (!opts_.log) opts_.log = infra::logger::NewDiscard();
}

service::MenuRole AppMenu::CurrentRole() const {
    // A missing session manager is treated like a missing session: both pass nullopt.
    return service::MenuRoleOf(opts_.sessions ? opts_.sessions->Current() : std::nullopt);
}

void AppMenu::Refresh() {
    std::lock_guard lock(mu_);
    // The role is read under the lock, so of two concurrent refreshes the one applied last also
    // read the session last.
    ApplyLocked(CurrentRole());
}

void AppMenu::ReloadShortcuts() {
    std::lock_guard lock(mu_);
    // Accelerators are fixed when a tree is built, so the trees of all roles are outdated, not
    // just the one on show.
    menus_.clear();
    ApplyLocked(CurrentRole());
}

void AppMenu::SetCapture(bool on) {
    std::lock_guard lock(mu_);
    if (capture_.load() == on) return;
    if (on) {
        // The flag goes up first because item actions take no lock: navigation is already blocked
        // while bindings and accelerators are being removed.
        capture_.store(true);
        RemoveAppliedBindingsLocked();
        StripMenuAcceleratorsLocked();
        return;
    }
    // Must be cleared before ApplyLocked, which returns early while it is set.
    capture_.store(false);
    // Stripping changed the cached menu in place.
    menus_.clear();
    // Roles requested during capture win: with a manager menu stripped and a cashier refresh in
    // between, the cashier menu is applied here.
    ApplyLocked(last_key_.value_or(CurrentRole()));
}

void AppMenu::ListenForRefresh() {
    if (!opts_.app) return;
    // The app is owned by this object, so a strong reference in its listeners could form a cycle.
    // weak_from_this needs an object already held by a shared_ptr, which is why this cannot run in
    // the constructor.
    std::weak_ptr<AppMenu> weak = weak_from_this();
    auto refresh = [weak](const shell::Event&) {
        if (auto self = weak.lock()) self->Refresh();
    };
    opts_.app->On("session-changed", refresh);
    opts_.app->On("store-changed", refresh);
    opts_.app->On(std::string(shell::kApplicationStarted), refresh);
}

std::vector<service::MenuShortcutAction> AppMenu::CurrentShortcutActions() const { return service::VisibleMenuShortcutActions(CurrentRole()); }

service::ShortcutMap AppMenu::CurrentShortcutOverrides() const {
    if (!opts_.cfg) return {};
    return service::ReadMenuShortcutOverrides(*opts_.cfg, *opts_.log);
}

void AppMenu::ApplyLocked(service::MenuRole role) {
    // Recorded before the early return, so that a role requested during capture is not lost.
    last_key_ = role;
    if (capture_.load() || !opts_.app) return;
    auto& menu = menus_[role];
    // The lookup above inserts a null entry for a new role, which is filled here once and reused
    // until menus_ is cleared.
    if (!menu) menu = Build(role);
    opts_.app->SetApplicationMenu(menu);

    // The set comes from the tree just applied, so that the bindings follow
    // exactly what the menu carries.
    service::ShortcutMap accels;
    menu->ForEachText([&](const std::shared_ptr<shell::MenuItem>& item) {
        // Texts that do not normalize or are empty are skipped. If two items share an accelerator,
        // emplace keeps the first label.
        if (auto a = service::NormalizeAccelerator(item->AcceleratorText()); a && !a->empty()) accels.emplace(*a, item->Label());
    });
    SyncBindingsLocked(accels);
}

void AppMenu::SyncBindingsLocked(const service::ShortcutMap& accels) {
    auto& bindings = opts_.app->Bindings();
    for (const auto& b : bindings.GetAll()) {
        auto a = service::NormalizeAccelerator(b.accelerator);
        // Only accelerators recorded from the previous menu are candidates, so bindings added
        // elsewhere survive. If {Ctrl+4} was applied and the new set is {Ctrl+B}, Ctrl+4 goes.
        // Comparison uses the normalized form, removal the binding's own spelling.
        if (a && applied_accels_.contains(*a) && !accels.contains(*a)) bindings.Remove(b.accelerator);
    }
    applied_accels_.clear();
    for (const auto& [accel, label] : accels) applied_accels_.insert(accel);
}

void AppMenu::RemoveAppliedBindingsLocked() {
    if (applied_accels_.empty() || !opts_.app) return;
    auto& bindings = opts_.app->Bindings();
    for (const auto& b : bindings.GetAll()) {
        auto a = service::NormalizeAccelerator(b.accelerator);
        if (a && applied_accels_.contains(*a)) bindings.Remove(b.accelerator);
    }
    applied_accels_.clear();
}

void AppMenu::StripMenuAcceleratorsLocked() {
    if (!opts_.app) return;
    auto menu = opts_.app->ApplicationMenu();
    if (!menu) return;
    menu->ForEachText([](const std::shared_ptr<shell::MenuItem>& item) {
        if (!item->AcceleratorText().empty()) item->RemoveAccelerator();
    });
    opts_.app->SetApplicationMenu(menu);
}

std::shared_ptr<shell::Menu> AppMenu::Build(service::MenuRole role) {
    service::ShortcutMap accels;
    // For Nobody the map stays empty, so a stored override for an About item shows no accelerator.
    if (role != service::MenuRole::Nobody && opts_.cfg) {
        accels = service::MenuAccelerators(role, service::ReadMenuShortcutOverrides(*opts_.cfg, *opts_.log), *opts_.log);
    }
    // Trees are cached in menus_, so callbacks holding a strong pointer would keep this object
    // alive through its own cache.
    std::weak_ptr<AppMenu> weak = weak_from_this();
    auto visible = [role](std::string_view id) {
        const auto* row = service::FindMenuShortcutAction(id);
        return row != nullptr && service::MenuActionVisible(*row, role);
    };
    // Does not check the role: an id found in the table is added whoever is logged in, so callers
    // must filter. Unknown ids add nothing.
    auto nav = [&](shell::Menu& m, std::string_view id) {
        const auto* row = service::FindMenuShortcutAction(id);
        if (row == nullptr) return;
        auto it = accels.find(id);
        m.AddText(
            std::string(row->Label),
            [weak, route = std::string(row->Route)](const shell::MenuClick&) {
                if (auto self = weak.lock()) self->Navigate(route);
            },
            it == accels.end() ? std::string() : it->second);
    };
    // A separator and the visible ones of `ids`, when any of them is visible.
    auto optional_group = [&](shell::Menu& m, std::initializer_list<std::string_view> ids) {
        bool any = false;
        for (auto id : ids) any = any || visible(id);
        // Returning before the separator avoids a dangling line: a cashier's member menu has no
        // "nav-levels" and simply ends after the withdrawal item.
        if (!any) return;
        m.AddSeparator();
        for (auto id : ids) {
            if (visible(id)) nav(m, id);
        }
    };
    auto action = [weak](void (AppMenu::*fn)(const std::string&) const, std::string arg) {
        return [weak, fn, arg = std::move(arg)](const shell::MenuClick&) {
            if (auto self = weak.lock()) ((*self).*fn)(arg);
        };
    };

    auto menu = shell::Menu::New();
    if (role != service::MenuRole::Nobody) {
        auto system = menu->AddSubmenu("系统(&S)");
        nav(*system, "nav-dashboard");
        nav(*system, "open-pos");
        optional_group(*system, {"nav-items", "nav-packs", "nav-admins"});
        system->AddSeparator();
        system->AddText("编辑资料", action(&AppMenu::OpenUserModal, "profile"));
        system->AddText("修改密码", action(&AppMenu::OpenUserModal, "password"));
        system->AddSeparator();
        system->AddText("退出登录", [weak](const shell::MenuClick&) {
            if (auto self = weak.lock()) self->Logout();
        });

        auto member = menu->AddSubmenu("会员(&M)");
        for (auto id : {"nav-members", "open-member-create", "open-recharge", "open-withdrawal"}) nav(*member, id);
        optional_group(*member, {"nav-levels"});

        // This test alone keeps the staff items from other roles, since nav adds them unfiltered.
        if (role == service::MenuRole::Manager) {
            auto staff = menu->AddSubmenu("员工(&E)");
            for (auto id : {"nav-employees", "nav-employee-levels", "nav-commission-stats", "nav-commission-presets"}) {
                nav(*staff, id);
            }
        }

        auto timed = menu->AddSubmenu("计时服务(&I)");
        nav(*timed, "nav-timed-services");
        optional_group(*timed, {"nav-timed-service-tables", "nav-timed-service-templates"});

        auto cards = menu->AddSubmenu("计次卡(&C)");
        nav(*cards, "open-times-card");
        optional_group(*cards, {"nav-times-cards", "nav-times-card-templates"});

        auto flow = menu->AddSubmenu("流水(&T)");
        for (auto id : {"nav-bills", "nav-recharge-records", "nav-withdrawal-records", "nav-trade-records"}) {
            nav(*flow, id);
        }

        if (role == service::MenuRole::Manager) {
            auto stats = menu->AddSubmenu("统计(&J)");
            nav(*stats, "nav-cash-stats");
            nav(*stats, "nav-balance-stats");
        }
    }

    auto about = menu->AddSubmenu("关于(&A)");
    nav(*about, "nav-about");
    nav(*about, "nav-agreement");
    nav(*about, "nav-privacy");
    about->AddSeparator();
    about->AddText("检查更新", [weak](const shell::MenuClick&) {
        auto self = weak.lock();
        if (self && self->opts_.openUpdater) self->opts_.openUpdater();
    });
    return menu;
}

void AppMenu::Emit(const std::string& name, const std::string& payload) const {
    if (!opts_.app) return;
    if (auto st = opts_.app->Emit(name, payload); !st) {
        opts_.log->Warn("菜单发送应用事件失败", {{"event", name}, {"error", st.error()}});
    }
}

void AppMenu::Navigate(const std::string& route) const {
    // Checked at click time because the menu on show can be older than the session. With nobody
    // logged in, the About pages therefore do nothing.
    if (!opts_.sessions || !opts_.sessions->Current()) return;
    // Hotkey capture can be on while the menu's own flag is off, so both are tested.
    if (opts_.hotkeys && opts_.hotkeys->Capturing()) return;
    if (capture_.load()) return;
    Emit("menu-navigate", route);
}

// Capture is deliberately not consulted: the dialogs still open while a combination is recorded.
void AppMenu::OpenUserModal(const std::string& which) const {
    if (!opts_.sessions || !opts_.sessions->Current()) return;
    Emit("user-modal-open", which);
}

void AppMenu::Logout() const {
    if (!opts_.sessions || !opts_.sessions->Current()) return;
    // A failed clear is only logged; the page is sent to the login route either way.
    if (auto st = opts_.sessions->Clear(); !st) {
        opts_.log->Warn("退出登录清理会话文件失败", {{"error", st.error()}});
    }
    Emit("menu-navigate", "/login");
}

Result<std::vector<service::MenuShortcutAction>> CurrentMenuShortcutActions(const AppMenu* menu) {
    if (menu == nullptr) return Fail(service::ErrAppNotReady);
    return menu->CurrentShortcutActions();
}

Result<service::ShortcutMap> CurrentMenuShortcutOverrides(const AppMenu* menu) {
    if (menu == nullptr) return Fail(service::ErrAppNotReady);
    return menu->CurrentShortcutOverrides();
}

Status SetAcceleratorCapture(GlobalHotkeys& hotkeys, AppMenu* menu, bool on) {
    Status st = hotkeys.SetCapture(on);
    // A failure while switching on returns before the menu is touched. A failure while switching
    // off falls through, so the menu gets its accelerators back and the error is still returned.
    if (!st && on) return st;
    if (menu != nullptr) menu->SetCapture(on);
    return st;
}

}  // namespace tellam::host
