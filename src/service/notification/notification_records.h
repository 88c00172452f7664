#pragma once

// The answers of the message centre, declared once.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"

namespace tellam::service {

// One button of a message: what the page does when it is pressed.
struct NotificationAction {
    model::NotificationActionKey Key;
    std::string Label;
    uint64_t TargetID = 0;  // the record the action opens; 0: none

    bool operator==(const NotificationAction&) const = default;

    static constexpr auto Schema() {
        using R = NotificationAction;
        namespace v = infra::validator;
        return v::Record<R>("NotificationAction", v::Field("Key", &R::Key, "key"),
                            v::Field("Label", &R::Label, "label"), v::Field("TargetID", &R::TargetID, "targetId"));
    }
};

// One message as the pages see it. Titles and contents are plain text from
// the producers; pages must show them as text, never as markup.
struct NotificationResponse {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    model::NotificationType Type;
    std::string Title;
    std::string Content;
    model::NotificationTargetType TargetType;
    uint64_t TargetID = 0;
    uint64_t MemberID = 0;
    bool IsRead = false;
    std::optional<std::chrono::system_clock::time_point> ReadAt;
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

}  // namespace tellam::service
