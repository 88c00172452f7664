/*
 * Declares the controller behind the settings window, together with the errors it answers with and
 * the functions that build and bind it. Its methods are const because the object only holds shared
 * pointers to its collaborators; the changes happen in the services behind them. A caller gets the
 * controller from the factory and hands it to the bind function, which yields the service to
 * register. Saves share one private template that checks the permission and then the request,
 * except the after-sale save, which has a stricter gate.
 */
#pragma once

#include <memory>
#include <string>

#include "base/error.h"
#include "platform/shell/bound_service.h"
#include "controller/events.h"
#include "controller/guard.h"
#include "controller/window/window_opener.h"
#include "infra/validator/validator.h"
#include "service/settings/settings_business.h"
#include "service/settings/settings_desktop.h"
#include "service/settings/settings_records.h"
#include "service/settings/settings_shortcuts.h"

namespace tellam::controller {

// Given to the guard's RequireSuper, so this text replaces a general refusal. Being inline, it is
// one object for all sources that include the header.
inline const Error ErrFounderOnlyAftersale = Error::New("仅创始人（内置超级管理员）可修改售后时限");
// Answers a tab that is not empty after trimming and fails the letters-and-length check.
inline const Error ErrBadSettingsTab = Error::New("设置分区标识不合法");

// The bound service "Settings": the settings window and every settings
// group. Reading a group needs a login (the cash desk and the main window
// read several); opening the window, saving, the capture switches and the
// window-size reset need a manager; the after-sale windows account 1 alone.
class SettingsController {
public:
    // The collaborators are shared, so the controller keeps them alive for as long as it exists
    // itself.
    SettingsController(std::shared_ptr<Guard> guard, std::shared_ptr<const infra::validator::Validator> validator,
             std::shared_ptr<service::DesktopSettingsService> desktop,
             std::shared_ptr<service::ShortcutSettingsService> shortcuts,
             std::shared_ptr<service::BusinessSettingsService> business, std::shared_ptr<WindowOpener> windows,
             std::shared_ptr<Events> events);

    // Opens or focuses the settings window, on `tab` when one is given.
    [[nodiscard]] Status OpenWindow(std::string tab) const;

    // From here to ResetWindowSizes the calls end in the desktop or the shortcut service.
    // [[nodiscard]] makes the compiler warn when a caller drops a refusal or a failed write.
    [[nodiscard]] Result<service::StartupSettings> GetStartupSettings() const;
    [[nodiscard]] Status SaveStartupSettings(service::StartupSettings req) const;
    [[nodiscard]] Result<service::ShortcutSettings> GetShortcutSettings() const;
    [[nodiscard]] Status SaveShortcutSettings(service::ShortcutSettings req) const;
    [[nodiscard]] Result<service::GlobalShortcutSettings> GetGlobalShortcutSettings() const;
    [[nodiscard]] Status SaveGlobalShortcutSettings(service::GlobalShortcutSaveRequest req) const;
    // Changes no stored group through a Save call; it passes an on/off flag to the shortcut
    // service.
    [[nodiscard]] Status SetGlobalShortcutCapture(service::GlobalShortcutCaptureRequest req) const;
    [[nodiscard]] Result<service::MenuShortcutSettings> GetMenuShortcutSettings() const;
    [[nodiscard]] Status SaveMenuShortcutSettings(service::MenuShortcutSaveRequest req) const;
    [[nodiscard]] Status SetMenuShortcutCapture(service::MenuShortcutCaptureRequest req) const;
    [[nodiscard]] Result<service::LayoutSettings> GetLayoutSettings() const;
    [[nodiscard]] Status SaveLayoutSettings(service::LayoutSettings req) const;
    [[nodiscard]] Status ResetWindowSizes() const;

    // The remaining groups all belong to the business service.
    [[nodiscard]] Result<service::WechatSettings> GetWechatSettings() const;
    [[nodiscard]] Status SaveWechatSettings(service::WechatSettings req) const;
    [[nodiscard]] Result<service::UpdateSettings> GetUpdateSettings() const;
    [[nodiscard]] Status SaveUpdateSettings(service::UpdateSettings req) const;
    [[nodiscard]] Result<service::AftersaleSettings> GetAftersaleSettings() const;
    // Refuses even managers, and does so before the values are checked.
    [[nodiscard]] Status SaveAftersaleSettings(service::AftersaleSettings req) const;
    [[nodiscard]] Result<service::ReminderSettings> GetReminderSettings() const;
    [[nodiscard]] Status SaveReminderSettings(service::ReminderSettings req) const;
    [[nodiscard]] Result<service::TemplateSettings> GetTemplateSettings() const;
    [[nodiscard]] Status SaveTemplateSettings(service::TemplateSettings req) const;
    [[nodiscard]] Result<service::PosSettings> GetPosSettings() const;
    // Announces two things after a save, the item order and the gift item switch, as separate
    // events.
    [[nodiscard]] Status SavePosSettings(service::PosSettings req) const;

private:
    // The manager gate, then the request's own rules.
    template <class T>
    [[nodiscard]] Status ManagerWith(const T& req) const {
        // Comes before validation so that a caller without the right gets the permission error,
        // however wrong the fields are.
        TL_TRY(guard_->RequireManager());
        // T is deduced from the request, so one template serves the different request types. Its
        // status is success only if both checks passed, and a save must stop on anything else.
        return validator_->Validate(req);
    }
    // Does nothing when `events_` is null. Call it after the service has succeeded, never before.
    void Emit(std::string name, nlohmann::json payload) const;

    std::shared_ptr<Guard> guard_;
    std::shared_ptr<const infra::validator::Validator> validator_;
    std::shared_ptr<service::DesktopSettingsService> desktop_;
    std::shared_ptr<service::ShortcutSettingsService> shortcuts_;
    std::shared_ptr<service::BusinessSettingsService> business_;
    // Passed on as a raw pointer when a window is opened, so ownership stays here.
    std::shared_ptr<WindowOpener> windows_;
    // The one member that is tested for null before use.
    std::shared_ptr<Events> events_;
};

// Returns a shared pointer because BindSettings takes one.
std::shared_ptr<SettingsController> NewSettings(std::shared_ptr<Guard> guard,
                                      std::shared_ptr<const infra::validator::Validator> validator,
                                      std::shared_ptr<service::DesktopSettingsService> desktop,
                                      std::shared_ptr<service::ShortcutSettingsService> shortcuts,
                                      std::shared_ptr<service::BusinessSettingsService> business,
                                      std::shared_ptr<WindowOpener> windows, std::shared_ptr<Events> events);

// The bound service "Settings": every method above by its own name.
platform::shell::BoundService BindSettings(std::shared_ptr<SettingsController> c);

}  // namespace tellam::controller
