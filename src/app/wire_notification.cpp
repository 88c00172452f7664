/*
 * Builds the message centre as a chain: the controller needs the service, the service needs the
 * repository, and the repository needs the database of the core area. The action registry is no
 * separate object but the one the service holds, so a provider added to it at start-up takes
 * effect in the messages the service answers. A failure anywhere in the chain comes back through
 * TL_TRY to whoever asked first.
 */
#include "app/wire_notification.h"

#include "app/wire_admin.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "app/wire_window.h"
#include "controller/notification/notification.h"
#include "repository/notification/notification_repository.h"
#include "service/notification/notification_actions.h"
#include "service/notification/notification_service.h"

namespace tellam::app {

Result<std::shared_ptr<repository::NotificationRepository>> NotificationArea::Repository() {
    return repo_.Get(c_.TraceLog(), "NotificationRepository",
                     [this]() -> Result<std::shared_ptr<repository::NotificationRepository>> {
                         return repository::NewNotificationRepository(TL_TRY(c_.Area<CoreArea>().Database()));
                     });
}

Result<std::shared_ptr<service::NotificationService>> NotificationArea::Service() {
    return service_.Get(c_.TraceLog(), "NotificationService",
                        [this]() -> Result<std::shared_ptr<service::NotificationService>> {
                            return service::NewNotificationService(TL_TRY(Repository()), c_.Clock());
                        });
}

// The service's own registry: the buttons are part of the messages it answers.
Result<std::shared_ptr<service::NotificationActionRegistry>> NotificationArea::ActionRegistry() {
    return actions_.Get(c_.TraceLog(), "NotificationActionRegistry",
                        [this]() -> Result<std::shared_ptr<service::NotificationActionRegistry>> {
                            // Asking for the registry therefore builds the service, the repository
                            // and the database behind it, and can fail for any of their reasons.
                            return TL_TRY(Service())->Actions();
                        });
}

Result<std::shared_ptr<controller::NotificationController>> NotificationArea::Controller() {
    return controller_.Get(
        c_.TraceLog(), "Notification", [this]() -> Result<std::shared_ptr<controller::NotificationController>> {
            auto notifications = TL_TRY(Service());
            // The session is not handed to the controller. Need only makes sure that it can be
            // built, and ends this builder with its error if not.
            TL_CHECK(Need(c_.Area<CoreArea>().Session()));
            auto windows = TL_TRY(c_.Area<WindowArea>().Windows());
            // The messages it answers carry the registry's buttons.
            TL_CHECK(Need(ActionRegistry()));
            auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
            return controller::NewNotification(notifications, TL_TRY(c_.Area<AdminArea>().Guard()), windows,
                                               validator, c_.Area<HostArea>().Events());
        });
}

controller::ServiceProvider NotificationArea::NotificationProvider() {
    return controller::ProvideService<controller::NotificationController>(
        "Notification", [this] { return Controller(); }, controller::BindNotification);
}

// Gathers the three providers first and registers them in a single call at the end, so a failure
// on the way leaves the registry without any of them.
Status NotificationArea::RegisterActionProviders() {
    auto registry = TL_TRY(ActionRegistry());
    // Making a provider needs no other part and reports no error; the Result is spelled out
    // because a slot takes its object in that form, here as a pointer to const.
    auto updater = TL_TRY(updaterActions_.Get(c_.TraceLog(), "UpdaterNotificationActionProvider", [] {
        return Result<std::shared_ptr<const service::UpdaterNotificationActionProvider>>(
            service::NewUpdaterNotificationActionProvider());
    }));
    auto timesCard = TL_TRY(timesCardActions_.Get(c_.TraceLog(), "TimesCardNotificationActionProvider", [] {
        return Result<std::shared_ptr<const service::TimesCardNotificationActionProvider>>(
            service::NewTimesCardNotificationActionProvider());
    }));
    auto member = TL_TRY(memberActions_.Get(c_.TraceLog(), "MemberNotificationActionProvider", [] {
        return Result<std::shared_ptr<const service::MemberNotificationActionProvider>>(
            service::NewMemberNotificationActionProvider());
    }));
    service::RegisterNotificationActionProviders(*registry, updater, timesCard, member);
    return Ok();
}

}  // namespace tellam::app
