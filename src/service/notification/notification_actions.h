#pragma once

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "service/notification/notification_records.h"
#include "model/notification.h"

namespace tellam::service {

// Derives buttons from a message's type, target and member. Messages store
// no buttons, so a new kind of message gets them by one more provider.
class NotificationActionProvider {
public:
    virtual ~NotificationActionProvider() = default;
    virtual std::vector<NotificationAction> Actions(const model::Notification& n) const = 0;
};

// The ordered providers. Filled at start-up; Build may run from many
// windows at once and calls the providers outside the lock.
class NotificationActionRegistry {
public:
    // An absent provider is ignored.
    void Register(std::shared_ptr<const NotificationActionProvider> provider);
    // Every provider's buttons in registration order; empty, never absent.
    std::vector<NotificationAction> Build(const model::Notification& n) const;

private:
    mutable std::shared_mutex mu_;
    std::vector<std::shared_ptr<const NotificationActionProvider>> providers_;
};

// "检查更新" on an update message.
class UpdaterNotificationActionProvider final : public NotificationActionProvider {
public:
    std::vector<NotificationAction> Actions(const model::Notification& n) const override;
};

// "查看计次卡" on an expiring count card's message.
class TimesCardNotificationActionProvider final : public NotificationActionProvider {
public:
    std::vector<NotificationAction> Actions(const model::Notification& n) const override;
};

// "查看会员" on any message about a member.
class MemberNotificationActionProvider final : public NotificationActionProvider {
public:
    std::vector<NotificationAction> Actions(const model::Notification& n) const override;
};

std::shared_ptr<NotificationActionRegistry> NewNotificationActionRegistry();
std::shared_ptr<UpdaterNotificationActionProvider> NewUpdaterNotificationActionProvider();
std::shared_ptr<TimesCardNotificationActionProvider> NewTimesCardNotificationActionProvider();
std::shared_ptr<MemberNotificationActionProvider> NewMemberNotificationActionProvider();

// Start-up call: the update, count card and member providers, in that order,
// so that a message's buttons come in that order.
void RegisterNotificationActionProviders(NotificationActionRegistry& registry,
                                         std::shared_ptr<const UpdaterNotificationActionProvider> updater,
                                         std::shared_ptr<const TimesCardNotificationActionProvider> timesCard,
                                         std::shared_ptr<const MemberNotificationActionProvider> member);

}  // namespace tellam::service
