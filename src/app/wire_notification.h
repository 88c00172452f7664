/*
 * Declares the area that owns the message centre, with a lazy slot behind each part it hands out.
 * Callers reach the parts through accessors that return a Result, so a part that can't be built
 * shows up as an error at the first request. RegisterActionProviders is the one start-up step and
 * fills the registry with the buttons.
 */
#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
// Forward declarations are enough, as these classes appear here only as template arguments; code
// that calls into them includes their own headers.
class NotificationController;
}
namespace tellam::repository {
class NotificationRepository;
}
namespace tellam::service {
class MemberNotificationActionProvider;
class NotificationActionRegistry;
class NotificationService;
class TimesCardNotificationActionProvider;
class UpdaterNotificationActionProvider;
}

namespace tellam::app {

// The message centre: its messages, and the buttons each kind of message
// offers (registered by the areas the buttons lead to).
class NotificationArea final : public AreaBase {
public:
    explicit NotificationArea(Container& c) : c_(c) {}

    [[nodiscard]] Result<std::shared_ptr<repository::NotificationRepository>> Repository();
    [[nodiscard]] Result<std::shared_ptr<service::NotificationService>> Service();
    [[nodiscard]] Result<std::shared_ptr<service::NotificationActionRegistry>> ActionRegistry();
    [[nodiscard]] Result<std::shared_ptr<controller::NotificationController>> Controller();

    // Bound service "Notification".
    controller::ServiceProvider NotificationProvider();

    // Start-up call "RegisterNotificationActionProviders".
    [[nodiscard]] Status RegisterActionProviders();

private:
    // Held by reference, so the container must outlive the area. Other areas, the clock and the
    // trace log are reached through it.
    Container& c_;
    Lazy<repository::NotificationRepository> repo_;
    Lazy<service::NotificationService> service_;
    Lazy<service::NotificationActionRegistry> actions_;
    Lazy<controller::NotificationController> controller_;
    // The providers have slots of their own, so the area holds on to them beside the registry;
    // they are const because they are only read once made.
    Lazy<const service::UpdaterNotificationActionProvider> updaterActions_;
    Lazy<const service::TimesCardNotificationActionProvider> timesCardActions_;
    Lazy<const service::MemberNotificationActionProvider> memberActions_;
};

}  // namespace tellam::app
