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
#include "controller/notification/notification_actions.h"
#include "controller/window/window_opener.h"
#include "infra/validator/validator.h"
#include "service/notification/notification_service.h"

namespace tellam::controller {

inline const Error ErrNotificationIDRequired = Error::New("消息ID不能为空");

struct NotificationListRequest {
    int64_t Page = 0;      // 0: the first page
    int64_t PageSize = 0;  // 0: ten rows
    std::optional<bool> IsRead;
    std::string Type;

    static constexpr auto Schema() {
        using R = NotificationListRequest;
        namespace v = infra::validator;
        return v::Record<R>("NotificationListRequest",
                            v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
                            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
                            v::Field("IsRead", &R::IsRead, "isRead", "", "已读状态"),
                            v::Field("Type", &R::Type, "type", "max=32", "消息类型"));
    }
};

// One message as the pages see it. Titles and contents are plain text from
// the producers; pages must show them as text, never as markup.
struct NotificationResponse {
    uint64_t ID = 0;
    std::string CreatedAt;  // RFC 3339
    std::string Type;
    std::string Title;
    std::string Content;
    std::string TargetType;
    uint64_t TargetID = 0;
    uint64_t MemberID = 0;
    bool IsRead = false;
    std::optional<std::string> ReadAt;
    std::vector<NotificationAction> Actions;

    bool operator==(const NotificationResponse&) const = default;

    static constexpr auto Schema() {
        using R = NotificationResponse;
        namespace v = infra::validator;
        return v::Record<R>(
            "NotificationResponse", v::Field("ID", &R::ID, "id"), v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
            v::Field("Type", &R::Type, "type"), v::Field("Title", &R::Title, "title"),
            v::Field("Content", &R::Content, "content"), v::Field("TargetType", &R::TargetType, "targetType"),
            v::Field("TargetID", &R::TargetID, "targetId"), v::Field("MemberID", &R::MemberID, "memberId"),
            v::Field("IsRead", &R::IsRead, "isRead"), v::Field("ReadAt", &R::ReadAt, "readAt"),
            v::Field("Actions", &R::Actions, "actions"));
    }
};

struct NotificationListResponse {
    int64_t Total = 0;
    std::vector<NotificationResponse> List;

    static constexpr auto Schema() {
        using R = NotificationListResponse;
        namespace v = infra::validator;
        return v::Record<R>("NotificationListResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

// The bound service "Notification": the message centre of the whole shop.
// Every method needs a logged-in account; any account may use every method.
class Notification {
public:
    Notification(std::shared_ptr<service::NotificationService> service, std::shared_ptr<Guard> guard,
                 std::shared_ptr<WindowOpener> windows, std::shared_ptr<NotificationActionRegistry> actions,
                 std::shared_ptr<const infra::validator::Validator> validator, std::shared_ptr<Events> events);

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

    NotificationResponse toNotificationResponse(const model::Notification& n) const;

private:
    [[nodiscard]] Status requireLogin() const;
    void changed() const;

    std::shared_ptr<service::NotificationService> service_;
    std::shared_ptr<Guard> guard_;
    std::shared_ptr<WindowOpener> windows_;
    std::shared_ptr<NotificationActionRegistry> actions_;
    std::shared_ptr<const infra::validator::Validator> validator_;
    std::shared_ptr<Events> events_;
};

void to_json(nlohmann::json& j, const NotificationResponse& r);
void to_json(nlohmann::json& j, const NotificationListResponse& r);

std::shared_ptr<Notification> NewNotification(std::shared_ptr<service::NotificationService> service,
                                              std::shared_ptr<Guard> guard, std::shared_ptr<WindowOpener> windows,
                                              std::shared_ptr<NotificationActionRegistry> actions,
                                              std::shared_ptr<const infra::validator::Validator> validator,
                                              std::shared_ptr<Events> events);

// The bound service "Notification": every method above by its own name.
platform::shell::BoundService BindNotification(std::shared_ptr<Notification> n);

}  // namespace tellam::controller
