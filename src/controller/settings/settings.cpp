#include "controller/settings/settings.h"

#include "base/text.h"
#include "controller/binding.h"

namespace tellam::controller {

using base::TrimSpace;
namespace {

// ^[a-z][a-zA-Z]{0,19}$
bool ValidTab(std::string_view tab) {
    if (tab.empty() || tab.size() > 20 || tab[0] < 'a' || tab[0] > 'z') return false;
    for (char c : tab)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

}  // namespace

Settings::Settings(std::shared_ptr<Guard> guard, std::shared_ptr<const infra::validator::Validator> validator,
                   std::shared_ptr<service::DesktopSettingsService> desktop,
                   std::shared_ptr<service::ShortcutSettingsService> shortcuts,
                   std::shared_ptr<service::BusinessSettingsService> business, std::shared_ptr<WindowOpener> windows,
                   std::shared_ptr<Events> events)
    : guard_(std::move(guard)),
      validator_(std::move(validator)),
      desktop_(std::move(desktop)),
      shortcuts_(std::move(shortcuts)),
      business_(std::move(business)),
      windows_(std::move(windows)),
      events_(std::move(events)) {}

void Settings::emit(std::string name, nlohmann::json payload) const {
    if (events_) events_->Emit(std::move(name), std::move(payload));
}

Status Settings::OpenWindow(std::string tab) const {
    TL_TRY(guard_->RequireManager());
    tab = TrimSpace(tab);
    if (!tab.empty() && !ValidTab(tab)) return Fail(ErrBadSettingsTab);
    // A valid tab is letters only, so it needs no escaping in the query.
    TL_CHECK(OpenThrough(windows_.get(), PopupRequest("settings", tab.empty() ? "/settings" : "/settings?tab=" + tab,
                                                      "系统设置", 980, 720, 780, 560, "settings")));
    // An open window switches to the tab; a new one reads it from its route.
    if (!tab.empty()) emit("settings-window-tab", tab);
    return Ok();
}

Result<service::StartupSettings> Settings::GetStartupSettings() const {
    TL_TRY(guard_->RequireLogin());
    return desktop_->GetStartup();
}

Status Settings::SaveStartupSettings(service::StartupSettings req) const {
    TL_CHECK(managerWith(req));
    return desktop_->SaveStartup(req);
}

Result<service::ShortcutSettings> Settings::GetShortcutSettings() const {
    TL_TRY(guard_->RequireLogin());
    return desktop_->GetShortcut();
}

Status Settings::SaveShortcutSettings(service::ShortcutSettings req) const {
    TL_CHECK(managerWith(req));
    TL_CHECK(desktop_->SaveShortcut(req));
    emit("checkout-shortcut-changed", req.Checkout);
    return Ok();
}

Result<service::GlobalShortcutSettings> Settings::GetGlobalShortcutSettings() const {
    TL_TRY(guard_->RequireLogin());
    return shortcuts_->GetGlobal();
}

Status Settings::SaveGlobalShortcutSettings(service::GlobalShortcutSaveRequest req) const {
    TL_CHECK(managerWith(req));
    return shortcuts_->SaveGlobal(req);
}

Status Settings::SetGlobalShortcutCapture(service::GlobalShortcutCaptureRequest req) const {
    TL_CHECK(managerWith(req));
    return shortcuts_->SetCapture(req.Active);
}

Result<service::MenuShortcutSettings> Settings::GetMenuShortcutSettings() const {
    TL_TRY(guard_->RequireLogin());
    return shortcuts_->GetMenu();
}

Status Settings::SaveMenuShortcutSettings(service::MenuShortcutSaveRequest req) const {
    TL_CHECK(managerWith(req));
    TL_CHECK(shortcuts_->SaveMenu(req));
    emit("menu-shortcut-changed", true);
    return Ok();
}

Status Settings::SetMenuShortcutCapture(service::MenuShortcutCaptureRequest req) const {
    TL_CHECK(managerWith(req));
    return shortcuts_->SetCapture(req.Active);
}

Result<service::LayoutSettings> Settings::GetLayoutSettings() const {
    TL_TRY(guard_->RequireLogin());
    return desktop_->GetLayout();
}

Status Settings::SaveLayoutSettings(service::LayoutSettings req) const {
    TL_CHECK(managerWith(req));
    TL_CHECK(desktop_->SaveLayout(req));
    emit("layout-mode-changed", req.Mode);
    return Ok();
}

Status Settings::ResetWindowSizes() const {
    TL_TRY(guard_->RequireManager());
    return desktop_->ResetWindowSizes();
}

Result<service::WechatSettings> Settings::GetWechatSettings() const {
    TL_TRY(guard_->RequireLogin());
    return business_->GetWechat();
}

Status Settings::SaveWechatSettings(service::WechatSettings req) const {
    TL_CHECK(managerWith(req));
    TL_CHECK(business_->SaveWechat(req));
    emit("wechat-settings-changed", req.AutoOpenPos);
    return Ok();
}

Result<service::UpdateSettings> Settings::GetUpdateSettings() const {
    TL_TRY(guard_->RequireLogin());
    return business_->GetUpdate();
}

Status Settings::SaveUpdateSettings(service::UpdateSettings req) const {
    TL_CHECK(managerWith(req));
    return business_->SaveUpdate(req);
}

Result<service::AftersaleSettings> Settings::GetAftersaleSettings() const {
    TL_TRY(guard_->RequireLogin());
    return business_->GetAftersale();
}

Status Settings::SaveAftersaleSettings(service::AftersaleSettings req) const {
    // Account 1 alone, and before the request is even looked at.
    TL_TRY(guard_->RequireSuper(ErrFounderOnlyAftersale));
    TL_CHECK(validator_->Validate(req));
    TL_CHECK(business_->SaveAftersale(req));
    emit("aftersale-windows-changed", true);
    return Ok();
}

Result<service::ReminderSettings> Settings::GetReminderSettings() const {
    TL_TRY(guard_->RequireLogin());
    return business_->GetReminder();
}

Status Settings::SaveReminderSettings(service::ReminderSettings req) const {
    TL_CHECK(managerWith(req));
    return business_->SaveReminder(req);
}

Result<service::TemplateSettings> Settings::GetTemplateSettings() const {
    TL_TRY(guard_->RequireLogin());
    return business_->GetTemplate();
}

Status Settings::SaveTemplateSettings(service::TemplateSettings req) const {
    TL_CHECK(managerWith(req));
    return business_->SaveTemplate(req);
}

Result<service::PosSettings> Settings::GetPosSettings() const {
    TL_TRY(guard_->RequireLogin());
    return business_->GetPos();
}

Status Settings::SavePosSettings(service::PosSettings req) const {
    TL_CHECK(managerWith(req));
    TL_CHECK(business_->SavePos(req));
    emit("pos-settings-changed", req.ItemOrderByHabit);
    emit("gift-item-enabled-changed", req.GiftItemEnabled);
    return Ok();
}

std::shared_ptr<Settings> NewSettings(std::shared_ptr<Guard> guard,
                                      std::shared_ptr<const infra::validator::Validator> validator,
                                      std::shared_ptr<service::DesktopSettingsService> desktop,
                                      std::shared_ptr<service::ShortcutSettingsService> shortcuts,
                                      std::shared_ptr<service::BusinessSettingsService> business,
                                      std::shared_ptr<WindowOpener> windows, std::shared_ptr<Events> events) {
    return std::make_shared<Settings>(std::move(guard), std::move(validator), std::move(desktop),
                                      std::move(shortcuts), std::move(business), std::move(windows),
                                      std::move(events));
}

platform::shell::BoundService BindSettings(std::shared_ptr<Settings> c) {
    platform::shell::BoundService s("Settings");
    BindMethod(s, "OpenWindow", c, &Settings::OpenWindow);
    BindMethod(s, "GetStartupSettings", c, &Settings::GetStartupSettings);
    BindMethod(s, "SaveStartupSettings", c, &Settings::SaveStartupSettings);
    BindMethod(s, "GetShortcutSettings", c, &Settings::GetShortcutSettings);
    BindMethod(s, "SaveShortcutSettings", c, &Settings::SaveShortcutSettings);
    BindMethod(s, "GetGlobalShortcutSettings", c, &Settings::GetGlobalShortcutSettings);
    BindMethod(s, "SaveGlobalShortcutSettings", c, &Settings::SaveGlobalShortcutSettings);
    BindMethod(s, "SetGlobalShortcutCapture", c, &Settings::SetGlobalShortcutCapture);
    BindMethod(s, "GetMenuShortcutSettings", c, &Settings::GetMenuShortcutSettings);
    BindMethod(s, "SaveMenuShortcutSettings", c, &Settings::SaveMenuShortcutSettings);
    BindMethod(s, "SetMenuShortcutCapture", c, &Settings::SetMenuShortcutCapture);
    BindMethod(s, "GetLayoutSettings", c, &Settings::GetLayoutSettings);
    BindMethod(s, "SaveLayoutSettings", c, &Settings::SaveLayoutSettings);
    BindMethod(s, "ResetWindowSizes", c, &Settings::ResetWindowSizes);
    BindMethod(s, "GetWechatSettings", c, &Settings::GetWechatSettings);
    BindMethod(s, "SaveWechatSettings", c, &Settings::SaveWechatSettings);
    BindMethod(s, "GetUpdateSettings", c, &Settings::GetUpdateSettings);
    BindMethod(s, "SaveUpdateSettings", c, &Settings::SaveUpdateSettings);
    BindMethod(s, "GetAftersaleSettings", c, &Settings::GetAftersaleSettings);
    BindMethod(s, "SaveAftersaleSettings", c, &Settings::SaveAftersaleSettings);
    BindMethod(s, "GetReminderSettings", c, &Settings::GetReminderSettings);
    BindMethod(s, "SaveReminderSettings", c, &Settings::SaveReminderSettings);
    BindMethod(s, "GetTemplateSettings", c, &Settings::GetTemplateSettings);
    BindMethod(s, "SaveTemplateSettings", c, &Settings::SaveTemplateSettings);
    BindMethod(s, "GetPosSettings", c, &Settings::GetPosSettings);
    BindMethod(s, "SavePosSettings", c, &Settings::SavePosSettings);
    return s;
}

}  // namespace tellam::controller
