#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "model/notification.h"
#include "repository/notification/notification_repository.h"
#include "service/notification/notification_actions.h"
#include "service/notification/notification_records.h"

namespace tellam::service {

inline const Error ErrNotificationNotFound = Error::New("消息不存在");
inline const Error ErrNotificationDedupKeyEmpty = Error::New("消息去重键不能为空");

using NotificationListQuery = repository::NotificationQuery;

// The message as the pages see it, with the buttons `actions` gives it.
NotificationResponse NotificationAnswer(const model::Notification& n, const NotificationActionRegistry& actions);

// The message centre's rules: one read state per message for the whole shop,
// missing or deleted messages reported as "消息不存在", and publishing at most
// once per deduplication key. Emits nothing: callers announce changes.
class NotificationService {
public:
    // `clock` stamps reads and deletions and must outlive the service.
    explicit NotificationService(std::shared_ptr<repository::NotificationRepository> repo,
                                 const base::Clock& clock);

    [[nodiscard]] Result<model::Notification> Get(uint64_t id);
    [[nodiscard]] Result<repository::NotificationPage> List(const NotificationListQuery& q);
    // The same as the pages read them, each message with its buttons.
    [[nodiscard]] Result<NotificationResponse> Message(uint64_t id);
    [[nodiscard]] Result<NotificationListResponse> Messages(const NotificationListQuery& q);
    [[nodiscard]] Result<int64_t> UnreadCount();

    // True when the message changed; marking a read message read (or an
    // unread one unread) is no change and no error.
    [[nodiscard]] Result<bool> MarkRead(uint64_t id);
    [[nodiscard]] Result<bool> MarkUnread(uint64_t id);
    [[nodiscard]] Status Delete(uint64_t id);
    // The number of messages that changed.
    [[nodiscard]] Result<int64_t> MarkAllRead();

    // The producers' entry point: stores `n` unless its key was used before
    // (by a live or a deleted message); true when it was stored. The
    // producer emits "notification-changed" when it stored something.
    [[nodiscard]] Result<bool> CreateIfAbsent(model::Notification n);
    [[nodiscard]] Result<bool> Publish(model::Notification n) { return CreateIfAbsent(std::move(n)); }

    // The buttons' providers, registered at start-up.
    const std::shared_ptr<NotificationActionRegistry>& Actions() const { return actions_; }

private:
    [[nodiscard]] Result<bool> ChangedOrMissing(int64_t changed, uint64_t id);

    std::shared_ptr<repository::NotificationRepository> repo_;
    const base::Clock& clock_;
    std::shared_ptr<NotificationActionRegistry> actions_ = NewNotificationActionRegistry();
};

std::shared_ptr<NotificationService> NewNotificationService(
    std::shared_ptr<repository::NotificationRepository> repo, const base::Clock& clock);

}  // namespace tellam::service
