/*
 * Maps the desktop groups to config keys, with two optional helpers for autostart and window
 * sizes. The getters do not write: an unusable shortcut or layout is replaced in the result and
 * logged, so the warning comes back on each read until a save stores a usable value.
 */
#include "service/settings/settings_desktop.h"

namespace tellam::service {

// A null logger is swapped for a discarding one, so log_ needs no check later. cfg is used
// unchecked and must not be null, while the two helpers may be.
DesktopSettingsService::DesktopSettingsService(std::shared_ptr<infra::config::Config> cfg,
                                               std::shared_ptr<infra::logger::Logger> log,
                                               std::shared_ptr<AutostartApplier> autostart,
                                               std::shared_ptr<RememberedWindowSizes> sizes)
    : cfg_(std::move(cfg)),
      log_(log ? std::move(log) : infra::logger::NewDiscard()),
      autostart_(std::move(autostart)),
      sizes_(std::move(sizes)) {}

StartupSettings DesktopSettingsService::GetStartup() const {
    const bool autostart = cfg_->Get(infra::config::keys::StartupAutostart);
    // A file that holds autostart off and minimise on reads as both off, the same pair SaveStartup
    // would store.
    return {autostart, autostart && cfg_->Get(infra::config::keys::StartupAutostartMinimize)};
}

Status DesktopSettingsService::SaveStartup(StartupSettings s) {
    // Cleared before the write so that the file and ApplyAutostart receive the same pair.
    if (!s.Autostart) s.MinimizeToTray = false;
    TL_CHECK(cfg_->SaveGroup({{infra::config::keys::StartupAutostart, s.Autostart}, {infra::config::keys::StartupAutostartMinimize, s.MinimizeToTray}}));
    // Checked after the write, so the new values are already in the file when this error is
    // returned.
    if (!autostart_) return Fail(ErrAppNotReady);
    return autostart_->ApplyAutostart(s.Autostart, s.MinimizeToTray);
}

ShortcutSettings DesktopSettingsService::GetShortcut() const {
    std::string value = cfg_->Get(infra::config::keys::ShortcutCheckout);
    if (value != kCheckoutShortcutCtrlEnter && value != kCheckoutShortcutEnter) {
        log_->Warn("结账快捷键配置值非法，已按默认回退",
                   {{"value", value}, {"fallback", std::string(kCheckoutShortcutCtrlEnter)}});
        value = kCheckoutShortcutCtrlEnter;
    }
    return {model::CheckoutShortcut(value)};
}

Status DesktopSettingsService::SaveShortcut(const ShortcutSettings& s) {
    return cfg_->SaveGroup({{infra::config::keys::ShortcutCheckout, s.Checkout.str()}});
}

LayoutSettings DesktopSettingsService::GetLayout() const {
    const std::string value = cfg_->Get(infra::config::keys::UiLayoutMode);
    // A known mode returns here without logging; "mixGroup" no longer parses and therefore gets
    // its own fallback below.
    if (model::UILayoutMode::Parse(value)) return {model::UILayoutMode(value)};
    const bool retired = value == "mixGroup";
    const std::string fallback = retired ? "mixSub" : "top";
    log_->Warn("主窗口布局模式配置值不可用，已改写",
               {{"value", value},
                {"reason", retired ? "该档已下线（左侧菜单只保留一种形态）" : "不是已知档位"},
                {"fallback", fallback}});
    return {model::UILayoutMode(fallback)};
}

Status DesktopSettingsService::SaveLayout(const LayoutSettings& s) {
    return cfg_->SaveGroup({{infra::config::keys::UiLayoutMode, s.Mode.str()}});
}

Status DesktopSettingsService::ResetWindowSizes() {
    // With no size store there is nothing to forget, which counts as success.
    if (!sizes_) return Ok();
    if (auto st = sizes_->Reset(); !st) {
        log_->Warn("重置窗口尺寸失败", {{"error", st.error()}});
        return st;
    }
    log_->Info("窗口尺寸记忆已重置");
    return Ok();
}

}  // namespace tellam::service
