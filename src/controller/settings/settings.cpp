/*
 * Sits between the settings window and three services that hold the settings, checking who is
 * asking before anything is passed on. A read checks the login and hands back the service's
 * result. A save runs through the permission check, the request's validation and the service, in
 * that order, and the first failure is returned at once. Some groups then end in an event, which
 * therefore goes out only after the service has accepted the save. No setting is kept here, and
 * the bind function at the end makes the methods callable by name.
 */
#include "controller/settings/settings.h"

#include "base/text.h"
#include "controller/binding.h"

namespace tellam::controller {

using base::TrimSpace;
namespace {

// The window test spells out the same four numbers, so a change here has to be made there as well.
constexpr WindowSize kSettingsWindowSize{980, 720, 780, 560};

// ^[a-z][a-zA-Z]{0,19}$
bool ValidTab(std::string_view tab) {
    // The empty test has to come first, since tab[0] is read right after it. The limit of 20 is
    // the first letter plus up to 19 more. "Prefs" and "1abc" fail on their first character, 21
    // letters fail on the length.
    if (tab.empty() || tab.size() > 20 || tab[0] < 'a' || tab[0] > 'z') return false;
    // Plain range comparisons keep this to ASCII whatever the locale is, so a byte of a Chinese
    // character fails too. "pre-fs" is refused at the hyphen.
    for (char c : tab)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    // Only letters are left by now, which is what lets the caller put the tab into a route as it
    // stands.
    return true;
}

}  // namespace

// Nothing is checked here. The methods dereference the guard, the validator and the services
// directly, so these must not be null; a null `events` is allowed and turns announcements off.
SettingsController::SettingsController(std::shared_ptr<Guard> guard, std::shared_ptr<const infra::validator::Validator> validator,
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

// Returns nothing, so an announcement can't turn a finished save into a failure. Without an events
// object the call does nothing.
void SettingsController::Emit(std::string name, nlohmann::json payload) const {
    if (events_) events_->Emit(std::move(name), std::move(payload));
}

// The permission check comes first, so a cashier who sends a bad tab is told about the permission
// and not about the tab.
Status SettingsController::OpenWindow(std::string tab) const {
    TL_TRY(guard_->RequireManager());
    // Trimming must precede the check, because ValidTab refuses spaces: " prefs " becomes "prefs"
    // and passes. A tab of blanks alone becomes empty and counts as no tab.
    tab = TrimSpace(tab);
    // An empty tab is let through separately, since ValidTab would refuse it; it opens the plain
    // "/settings" route.
    if (!tab.empty() && !ValidTab(tab)) return Fail(ErrBadSettingsTab);
    // A valid tab is letters only, so it needs no escaping in the query.
    TL_CHECK(OpenThrough(windows_.get(), PopupRequest("settings", tab.empty() ? "/settings" : "/settings?tab=" + tab,
                                                      "系统设置", kSettingsWindowSize, "settings")));
    // An open window switches to the tab; a new one reads it from its route.
    if (!tab.empty()) Emit("settings-window-tab", tab);
    // Reached only if the window was opened; when that fails, the return above also skips the tab
    // event.
    return Ok();
}

// The pattern of the reads below: a failed login check is returned as the error, otherwise the
// service's own result, value or error, is passed on unchanged.
Result<service::StartupSettings> SettingsController::GetStartupSettings() const {
    TL_TRY(guard_->RequireLogin());
    return desktop_->GetStartup();
}

// The short form of a save: no event follows, so the service's status is the answer.
Status SettingsController::SaveStartupSettings(service::StartupSettings req) const {
    TL_CHECK(ManagerWith(req));
    return desktop_->SaveStartup(req);
}

Result<service::ShortcutSettings> SettingsController::GetShortcutSettings() const {
    TL_TRY(guard_->RequireLogin());
    return desktop_->GetShortcut();
}

Status SettingsController::SaveShortcutSettings(service::ShortcutSettings req) const {
    TL_CHECK(ManagerWith(req));
    // Must succeed before the event is sent; with a failed write, listeners would otherwise switch
    // to a value that was never stored.
    TL_CHECK(desktop_->SaveShortcut(req));
    // Carries the value from the request and doesn't read it back from the service.
    Emit("checkout-shortcut-changed", req.Checkout);
    return Ok();
}

Result<service::GlobalShortcutSettings> SettingsController::GetGlobalShortcutSettings() const {
    TL_TRY(guard_->RequireLogin());
    return shortcuts_->GetGlobal();
}

// The request type differs from the one GetGlobalShortcutSettings returns, so a record that was
// read can't simply be sent back.
Status SettingsController::SaveGlobalShortcutSettings(service::GlobalShortcutSaveRequest req) const {
    TL_CHECK(ManagerWith(req));
    return shortcuts_->SaveGlobal(req);
}

// Hands its flag to the same SetCapture call as SetMenuShortcutCapture; the two differ in their
// request type, not in what they switch.
Status SettingsController::SetGlobalShortcutCapture(service::GlobalShortcutCaptureRequest req) const {
    TL_CHECK(ManagerWith(req));
    return shortcuts_->SetCapture(req.Active);
}

Result<service::MenuShortcutSettings> SettingsController::GetMenuShortcutSettings() const {
    TL_TRY(guard_->RequireLogin());
    return shortcuts_->GetMenu();
}

Status SettingsController::SaveMenuShortcutSettings(service::MenuShortcutSaveRequest req) const {
    TL_CHECK(ManagerWith(req));
    TL_CHECK(shortcuts_->SaveMenu(req));
    // The payload is a bare signal without the new shortcuts. A listener that needs them has to
    // read them, for example with GetMenuShortcutSettings.
    Emit("menu-shortcut-changed", true);
    return Ok();
}

Status SettingsController::SetMenuShortcutCapture(service::MenuShortcutCaptureRequest req) const {
    TL_CHECK(ManagerWith(req));
    return shortcuts_->SetCapture(req.Active);
}

Result<service::LayoutSettings> SettingsController::GetLayoutSettings() const {
    TL_TRY(guard_->RequireLogin());
    return desktop_->GetLayout();
}

Status SettingsController::SaveLayoutSettings(service::LayoutSettings req) const {
    TL_CHECK(ManagerWith(req));
    TL_CHECK(desktop_->SaveLayout(req));
    Emit("layout-mode-changed", req.Mode);
    return Ok();
}

// There is no request to validate, so the guard is asked directly instead of through ManagerWith.
Status SettingsController::ResetWindowSizes() const {
    TL_TRY(guard_->RequireManager());
    return desktop_->ResetWindowSizes();
}

Result<service::WechatSettings> SettingsController::GetWechatSettings() const {
    TL_TRY(guard_->RequireLogin());
    return business_->GetWechat();
}

Status SettingsController::SaveWechatSettings(service::WechatSettings req) const {
    TL_CHECK(ManagerWith(req));
    TL_CHECK(business_->SaveWechat(req));
    // Only the AutoOpenPos flag travels with the event. A change to another field still sends it,
    // but the new value of that field has to be read separately.
    Emit("wechat-settings-changed", req.AutoOpenPos);
    return Ok();
}

Result<service::UpdateSettings> SettingsController::GetUpdateSettings() const {
    TL_TRY(guard_->RequireLogin());
    return business_->GetUpdate();
}

Status SettingsController::SaveUpdateSettings(service::UpdateSettings req) const {
    TL_CHECK(ManagerWith(req));
    return business_->SaveUpdate(req);
}

Result<service::AftersaleSettings> SettingsController::GetAftersaleSettings() const {
    TL_TRY(guard_->RequireLogin());
    return business_->GetAftersale();
}

Status SettingsController::SaveAftersaleSettings(service::AftersaleSettings req) const {
    // Account 1 alone, and before the request is even looked at.
    TL_TRY(guard_->RequireSuper(ErrFounderOnlyAftersale));
    // The checks are written out because ManagerWith would let any manager in. With the guard
    // first, a manager who sends {0, 0} gets the founder-only error and not a list of bad fields.
    TL_CHECK(validator_->Validate(req));
    TL_CHECK(business_->SaveAftersale(req));
    // Sends a signal and not the new hours; listeners have to fetch those themselves.
    Emit("aftersale-windows-changed", true);
    return Ok();
}

Result<service::ReminderSettings> SettingsController::GetReminderSettings() const {
    TL_TRY(guard_->RequireLogin());
    return business_->GetReminder();
}

Status SettingsController::SaveReminderSettings(service::ReminderSettings req) const {
    TL_CHECK(ManagerWith(req));
    return business_->SaveReminder(req);
}

Result<service::TemplateSettings> SettingsController::GetTemplateSettings() const {
    TL_TRY(guard_->RequireLogin());
    return business_->GetTemplate();
}

Status SettingsController::SaveTemplateSettings(service::TemplateSettings req) const {
    TL_CHECK(ManagerWith(req));
    return business_->SaveTemplate(req);
}

Result<service::PosSettings> SettingsController::GetPosSettings() const {
    TL_TRY(guard_->RequireLogin());
    return business_->GetPos();
}

Status SettingsController::SavePosSettings(service::PosSettings req) const {
    TL_CHECK(ManagerWith(req));
    TL_CHECK(business_->SavePos(req));
    // One save sends two events, in this order, which the test relies on. Both go out after every
    // successful save, since nothing compares the new values with the old.
    Emit("pos-settings-changed", req.ItemOrderByHabit);
    Emit("gift-item-enabled-changed", req.GiftItemEnabled);
    return Ok();
}

// Takes its arguments in the constructor's order, so a change to one parameter list has to be
// repeated in the other.
std::shared_ptr<SettingsController> NewSettings(std::shared_ptr<Guard> guard,
                                      std::shared_ptr<const infra::validator::Validator> validator,
                                      std::shared_ptr<service::DesktopSettingsService> desktop,
                                      std::shared_ptr<service::ShortcutSettingsService> shortcuts,
                                      std::shared_ptr<service::BusinessSettingsService> business,
                                      std::shared_ptr<WindowOpener> windows, std::shared_ptr<Events> events) {
    return std::make_shared<SettingsController>(std::move(guard), std::move(validator), std::move(desktop),
                                      std::move(shortcuts), std::move(business), std::move(windows),
                                      std::move(events));
}

// The strings are the names callers use, and nothing ties them to the C++ names: renaming a method
// leaves its string as it was, and a new method can't be called through the service until it has a
// line here.
platform::shell::BoundService BindSettings(std::shared_ptr<SettingsController> c) {
    platform::shell::BoundService s("Settings");
    BindMethod(s, "OpenWindow", c, &SettingsController::OpenWindow);
    BindMethod(s, "GetStartupSettings", c, &SettingsController::GetStartupSettings);
    BindMethod(s, "SaveStartupSettings", c, &SettingsController::SaveStartupSettings);
    BindMethod(s, "GetShortcutSettings", c, &SettingsController::GetShortcutSettings);
    BindMethod(s, "SaveShortcutSettings", c, &SettingsController::SaveShortcutSettings);
    BindMethod(s, "GetGlobalShortcutSettings", c, &SettingsController::GetGlobalShortcutSettings);
    BindMethod(s, "SaveGlobalShortcutSettings", c, &SettingsController::SaveGlobalShortcutSettings);
    BindMethod(s, "SetGlobalShortcutCapture", c, &SettingsController::SetGlobalShortcutCapture);
    BindMethod(s, "GetMenuShortcutSettings", c, &SettingsController::GetMenuShortcutSettings);
    BindMethod(s, "SaveMenuShortcutSettings", c, &SettingsController::SaveMenuShortcutSettings);
    BindMethod(s, "SetMenuShortcutCapture", c, &SettingsController::SetMenuShortcutCapture);
    BindMethod(s, "GetLayoutSettings", c, &SettingsController::GetLayoutSettings);
    BindMethod(s, "SaveLayoutSettings", c, &SettingsController::SaveLayoutSettings);
    BindMethod(s, "ResetWindowSizes", c, &SettingsController::ResetWindowSizes);
    BindMethod(s, "GetWechatSettings", c, &SettingsController::GetWechatSettings);
    BindMethod(s, "SaveWechatSettings", c, &SettingsController::SaveWechatSettings);
    BindMethod(s, "GetUpdateSettings", c, &SettingsController::GetUpdateSettings);
    BindMethod(s, "SaveUpdateSettings", c, &SettingsController::SaveUpdateSettings);
    BindMethod(s, "GetAftersaleSettings", c, &SettingsController::GetAftersaleSettings);
    BindMethod(s, "SaveAftersaleSettings", c, &SettingsController::SaveAftersaleSettings);
    BindMethod(s, "GetReminderSettings", c, &SettingsController::GetReminderSettings);
    BindMethod(s, "SaveReminderSettings", c, &SettingsController::SaveReminderSettings);
    BindMethod(s, "GetTemplateSettings", c, &SettingsController::GetTemplateSettings);
    BindMethod(s, "SaveTemplateSettings", c, &SettingsController::SaveTemplateSettings);
    BindMethod(s, "GetPosSettings", c, &SettingsController::GetPosSettings);
    BindMethod(s, "SavePosSettings", c, &SettingsController::SavePosSettings);
    return s;
}

}  // namespace tellam::controller
