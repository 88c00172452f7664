/*
 * Keeps the hotkeys registered with the shell in step with the configured combinations. Init
 * builds one entry per action from the configuration, and registration follows when the
 * application reports that it has started. Apply, SetCapture and Reconcile all end in
 * ReconcileLocked, which drops what is registered and registers the wanted combinations afresh
 * under `mu_`. An entry keeps the wanted text apart from the one the shell accepted, so a
 * configured hotkey can be reported as off.
 */
#include "host/hotkeys.h"

#include <array>
#include <optional>

#include <fmt/format.h>

#include "service/desktop/normalize_accelerator.h"
#include "service/desktop/not_ready.h"

namespace tellam::host {

namespace {

// Entries keep pointers to these rows, so the table has to outlive every GlobalHotkeys. Row order
// is also registration order: of two actions with one combination, the earlier row claims it.
const std::array<GlobalShortcutAction, 1> kGlobalShortcutActions{{
    {service::kHotkeyActions[0].ID, service::kHotkeyActions[0].Label, service::kHotkeyActions[0].StandaloneKey,
     &GlobalHotkeys::ToggleMainWindow},
}};
// Compares the counts only, so adding an action to the service's list stops the build until it
// gets a row here.
static_assert(kGlobalShortcutActions.size() == service::kHotkeyActions.size(), "every hotkey action has a handler");

// An action with a standalone key reads that key; any other reads its id below the shared map key,
// joined by a dot.
std::string ConfigKeyOf(const GlobalShortcutAction& action) {
    if (!action.StandaloneKey.empty()) return std::string(action.StandaloneKey);
    return fmt::format("{}.{}", service::kGlobalShortcutConfigKey, action.ID);
}

// Gives an empty id for an error without the hotkey payload, such as ErrAppNotReady, so it can be
// used on any failure being logged.
std::string ActionOf(const Error& err) {
    const auto* e = err.As<service::GlobalShortcutError>();
    return e != nullptr ? e->ID : std::string();
}

const Error ErrSameCombination = Error::New("同一组合重复配置");

}  // namespace

std::span<const GlobalShortcutAction> GlobalShortcutActions() { return kGlobalShortcutActions; }

void GlobalHotkeys::Init(std::shared_ptr<platform::shell::App> app, std::shared_ptr<infra::session::SessionManager> sessions,
                         std::shared_ptr<infra::config::Config> cfg, std::shared_ptr<infra::logger::Logger> log,
                         EnsureMainUI ensure_main_ui) {
    // Leaving here keeps `binding_` null, so Apply, SetCapture and Reconcile go on answering
    // ErrAppNotReady.
    if (!app) return;
    {
        std::lock_guard lock(mu_);
        app_ = app;
        sessions_ = std::move(sessions);
        cfg_ = std::move(cfg);
        // A null logger leaves the discarding one in place, because `log_` is dereferenced without
        // a check.
        if (log) log_ = std::move(log);
        ensure_main_ui_ = std::move(ensure_main_ui);
        // From here on a non-null binding is also the sign that Init has run.
        binding_ = &app_->GetGlobalShortcuts();
        entries_.clear();
        for (const auto& action : kGlobalShortcutActions) {
            std::string text = cfg_ ? cfg_->GetString(ConfigKeyOf(action)) : std::string();
            entries_.push_back({&action, service::NormalizeAcceleratorConfig(text, *log_), {}});
        }
    }
    std::weak_ptr<GlobalHotkeys> weak = weak_from_this();
    // Subscribed after `mu_` is released, since the handler takes it again through Reconcile. The
    // weak pointer keeps the application's handler from owning this object, which itself owns the
    // application.
    app->On(std::string(platform::shell::kApplicationStarted), [weak](const platform::shell::Event&) {
        auto self = weak.lock();
        if (!self) return;
        if (auto st = self->Reconcile(); !st) {
            self->log_->Warn("全局快捷键注册失败，该项暂不生效", {{"action", ActionOf(st.error())}, {"error", st.error()}});
        }
    });
}

std::vector<service::GlobalShortcutItem> GlobalHotkeys::Items() const {
    std::lock_guard lock(mu_);
    std::vector<service::GlobalShortcutItem> out;
    for (const auto& e : entries_) {
        // During capture the last value is false while the configured text is still reported.
        out.push_back({std::string(e.action->ID), std::string(e.action->Label), e.current, !e.registered.empty()});
    }
    return out;
}

GlobalHotkeys::Shortcuts GlobalHotkeys::Values() const {
    std::lock_guard lock(mu_);
    Shortcuts out;
    for (const auto& e : entries_) {
        // Apply reads a missing id as "no combination", so leaving unset actions out loses nothing
        // when these values are passed back to it.
        if (!e.current.empty()) out.emplace(std::string(e.action->ID), e.current);
    }
    return out;
}

bool GlobalHotkeys::Capturing() const {
    std::lock_guard lock(mu_);
    return capture_;
}

Status GlobalHotkeys::Apply(const Shortcuts& values, const std::set<std::string, std::less<>>& tolerated) {
    std::lock_guard lock(mu_);
    if (binding_ == nullptr) return Fail(service::ErrAppNotReady);
    Shortcuts snapshot;
    for (const auto& e : entries_) snapshot.emplace(std::string(e.action->ID), e.current);
    // Must come before the reconcile, which registers nothing while capture is on. A rollback does
    // not turn capture on again.
    capture_ = false;
    for (auto& e : entries_) {
        auto it = values.find(e.action->ID);
        // The map replaces the whole set: an action it does not name loses its hotkey.
        std::string text = it == values.end() ? std::string() : it->second;
        // Compared as canonical texts; one the shell cannot read fails to register.
        e.current = service::NormalizeAccelerator(text).value_or(text);
    }
    Status st = ReconcileLocked(tolerated, OnFailure::Stop);
    if (!st) RestoreLocked(snapshot);
    return st;
}

Status GlobalHotkeys::SetCapture(bool on) {
    std::lock_guard lock(mu_);
    if (binding_ == nullptr) return Fail(service::ErrAppNotReady);
    if (capture_ == on) return Ok();
    // Set before the reconcile and not undone on failure, so capture ends even when a hotkey
    // cannot be registered again.
    capture_ = on;
    return ReconcileLocked({}, OnFailure::KeepGoing);
}

Status GlobalHotkeys::Reconcile() {
    std::lock_guard lock(mu_);
    if (binding_ == nullptr) return Fail(service::ErrAppNotReady);
    return ReconcileLocked({}, OnFailure::KeepGoing);
}

void GlobalHotkeys::UnregisterAllLocked() {
    for (auto& e : entries_) {
        if (e.registered.empty()) continue;
        if (auto st = binding_->Unregister(e.registered); !st) {
            log_->Warn("注销全局快捷键失败",
                       {{"action", std::string(e.action->ID)}, {"accelerator", e.registered}, {"error", st.error()}});
        }
        // Cleared even when unregistering failed, so the next pass does not try the same
        // combination again.
        e.registered.clear();
    }
}

// With OnFailure::Stop the first failure ends the pass (a save rolls back
// anyway); with KeepGoing every other hotkey is still registered and the
// first failure is returned, so that one bad combination never keeps the
// others off after start-up, a capture or a rollback.
Status GlobalHotkeys::ReconcileLocked(const std::set<std::string, std::less<>>& tolerated, OnFailure mode) {
    // Everything is dropped first, unchanged hotkeys too, so a combination that moves from one
    // action to another is free when its new owner asks for it.
    UnregisterAllLocked();
    if (capture_) return Ok();

    std::optional<Error> first;
    // Returns true when the pass must end. When it goes on, the first error is kept for the caller
    // and later ones are logged here, as the caller would not see them.
    auto fail = [&](const service::GlobalShortcutError& gse) -> bool {
        Error err = gse.ToError();
        if (mode == OnFailure::Stop) {
            first = err;
            return true;
        }
        if (first) {
            log_->Warn("全局快捷键注册失败，该项暂不生效", {{"action", gse.ID}, {"error", err}});
        } else {
            first = err;
        }
        return false;
    };

    std::map<std::string, std::string, std::less<>> claimed;  // accelerator → action id
    std::weak_ptr<GlobalHotkeys> weak = weak_from_this();
    for (auto& e : entries_) {
        if (e.current.empty()) continue;
        std::string id(e.action->ID);
        if (auto it = claimed.find(e.current); it != claimed.end()) {
            service::GlobalShortcutError gse{id, e.current, it->second, ErrSameCombination};
            // Both must be unchanged by the save; if either was changed, the save itself made the
            // clash and has to fail.
            if (tolerated.contains(id) && tolerated.contains(it->second)) {
                log_->Warn("两个全局快捷键配置了同一个组合，均无法注册",
                           {{"action", id}, {"other", it->second}, {"accelerator", e.current}});
                continue;
            }
            if (fail(gse)) return Fail(*first);
            continue;
        }
        // Claimed before registering, so a second action with this combination is reported as a
        // conflict even when the shell refuses the first.
        claimed.emplace(e.current, id);
        auto handler = e.action->builtin;
        Status st = binding_->Register(e.current, [weak, handler] {
            if (auto self = weak.lock()) ((*self).*handler)();
        });
        if (!st) {
            service::GlobalShortcutError gse{id, e.current, {}, st.error()};
            // A tolerated failure leaves `registered` empty, so Items shows the hotkey as off
            // while the pass still succeeds.
            if (tolerated.contains(id)) {
                log_->Warn("全局快捷键重试注册仍失败，本次继续保存其余设置",
                           {{"action", id}, {"accelerator", e.current}, {"error", st.error()}});
                continue;
            }
            if (fail(gse)) return Fail(*first);
            continue;
        }
        e.registered = e.current;
    }
    // Reached with an error only in KeepGoing mode, since Stop has returned by then.
    if (first) return Fail(*first);
    return Ok();
}

void GlobalHotkeys::RestoreLocked(const Shortcuts& snapshot) {
    for (auto& e : entries_) {
        auto it = snapshot.find(e.action->ID);
        e.current = it == snapshot.end() ? std::string() : it->second;
    }
    // Nothing is tolerated and nothing stops the pass, so each old combination gets its try. A
    // failure is only logged, because Apply returns the error that caused the rollback.
    if (auto st = ReconcileLocked({}, OnFailure::KeepGoing); !st) {
        log_->Warn("全局快捷键回滚失败，旧快捷键可能处于未注册状态",
                   {{"action", ActionOf(st.error())}, {"error", st.error()}});
    }
}

void GlobalHotkeys::Debug(std::string_view msg) const { log_->Log(infra::logger::Level::Debug, msg, std::vector<infra::logger::Attr>{}); }

// Runs without `mu_`; the fields it reads are written only by Init.
void GlobalHotkeys::ToggleMainWindow() {
    if (!app_) return;
    auto main = app_->WindowByName("main");
    if (main && main->IsVisible()) {
        main->Hide();
        Debug("老板键：隐藏主窗口");
        return;
    }
    // The session is checked here because `ensure_main_ui_` would bring up the login window for a
    // logged-out user, and the boss key must not do that.
    if (sessions_ && sessions_->Current()) {
        Debug("老板键：唤起主窗口");
        if (ensure_main_ui_) ensure_main_ui_();
        return;
    }
    Debug("老板键：未登录且主窗口不可见，无事可做");
}

}  // namespace tellam::host
