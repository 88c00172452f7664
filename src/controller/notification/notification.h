#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "platform/shell/bound_service.h"
#include "controller/events.h"
#include "controller/guard.h"
#include "controller/notification/notification_records.h"
#include "controller/window/window_opener.h"
#include "infra/validator/validator.h"
#include "service/notification/notification_service.h"

namespace tellam::controller {

inline const Error ErrNotificationIDRequired = Error::New("消息ID不能为空");

// The bound service "Notification": the message centre of the whole shop.
// Every method needs a logged-in account; any account may use every method.
class NotificationController {
public:
    NotificationController(std::shared_ptr<service::NotificationService> service, std::shared_ptr<Guard> guard,
                           std::shared_ptr<WindowOpener> windows,
                           std::shared_ptr<const infra::validator::Validator> validator,
                           std::shared_ptr<Events> events);

    [[nodiscard]] Result<NotificationListResponse> List(NotificationListRequest req) const;
    [[nodiscard]] Result<int64_t> UnreadCount() const;
    [[nodiscard]] Result<NotificationResponse> Get(uint64_t id) const;
    // The message centre window.
    [[nodiscard]] Status OpenWindow() const;
    // One window per message; opening it does not mark the message read (the
    // detail page does when it shows an unread message).
    [[nodiscard]] Status OpenDetailWindow(uint64_t id) const;
    [[nodiscard]] Status MarkRead(uint64_t id) const;
    [[nodiscard]] Status MarkUnread(uint64_t id) const;
    [[nodiscard]] Status Delete(uint64_t id) const;
    // The number of messages that changed.
    [[nodiscard]] Result<int64_t> MarkAllRead() const;

private:
    void Changed() const;

    std::shared_ptr<service::NotificationService> service_;
    std::shared_ptr<Guard> guard_;
    std::shared_ptr<WindowOpener> windows_;
    std::shared_ptr<const infra::validator::Validator> validator_;
    std::shared_ptr<Events> events_;
};

std::shared_ptr<NotificationController> NewNotification(std::shared_ptr<service::NotificationService> service,
                                              std::shared_ptr<Guard> guard, std::shared_ptr<WindowOpener> windows,
                                              std::shared_ptr<const infra::validator::Validator> validator,
                                              std::shared_ptr<Events> events);

// The bound service "Notification": every method above by its own name.
platform::shell::BoundService BindNotification(std::shared_ptr<NotificationController> n);

}  // namespace tellam::controller
