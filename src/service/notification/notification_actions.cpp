/*
 * Works out the buttons of a notification when asked, by putting it to each registered provider
 * and joining their answers. A provider looks only at the notification's fields and returns an
 * empty list when it does not apply, so several can add buttons to one message. The registry's
 * list of providers is the only shared state, guarded by mu_.
 */
#include "service/notification/notification_actions.h"

#include <mutex>

#include "model/enums.h"

namespace tellam::service {

using model::NotificationActionKey;
using model::NotificationTargetType;
using model::NotificationType;

void NotificationActionRegistry::Register(std::shared_ptr<const NotificationActionProvider> provider) {
    if (!provider) return;
    // Exclusive, because push_back may move the storage that a Build on another thread is copying.
    std::unique_lock lock(mu_);
    providers_.push_back(std::move(provider));
}

std::vector<NotificationAction> NotificationActionRegistry::Build(const model::Notification& n) const {
    // A copy of the pointers keeps the providers alive after the lock is released. A slow provider
    // then holds up no registration, and one that calls Register does not deadlock.
    std::vector<std::shared_ptr<const NotificationActionProvider>> providers;
    {
        std::shared_lock lock(mu_);
        providers = providers_;
    }
    std::vector<NotificationAction> out;
    for (const auto& p : providers) {
        // The list is a local of this loop, so its buttons can be moved out.
        auto more = p->Actions(n);
        out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return out;
}

std::vector<NotificationAction> UpdaterNotificationActionProvider::Actions(const model::Notification& n) const {
    if (n.Type != NotificationType::kUpdateAvailable) return {};
    // There is no record to open, so the target is 0.
    return {{NotificationActionKey(NotificationActionKey::kOpenUpdater), "检查更新", 0}};
}

std::vector<NotificationAction> TimesCardNotificationActionProvider::Actions(const model::Notification& n) const {
    // The target type is checked too, since TargetID is handed on as a count card's ID and 0 names
    // no card.
    if (n.Type != NotificationType::kTimesCardExpiring || n.TargetType != NotificationTargetType::kTimesCard ||
        n.TargetID == 0)
        return {};
    return {{NotificationActionKey(NotificationActionKey::kOpenTimesCard), "查看计次卡", n.TargetID}};
}

std::vector<NotificationAction> MemberNotificationActionProvider::Actions(const model::Notification& n) const {
    // Independent of the type: an expiring card message with TargetID 7 and MemberID 12 gets the
    // card button for 7, then the member button for 12.
    if (n.MemberID == 0) return {};
    return {{NotificationActionKey(NotificationActionKey::kOpenMember), "查看会员", n.MemberID}};
}

std::shared_ptr<NotificationActionRegistry> NewNotificationActionRegistry() {
    return std::make_shared<NotificationActionRegistry>();
}
std::shared_ptr<UpdaterNotificationActionProvider> NewUpdaterNotificationActionProvider() {
    return std::make_shared<UpdaterNotificationActionProvider>();
}
std::shared_ptr<TimesCardNotificationActionProvider> NewTimesCardNotificationActionProvider() {
    return std::make_shared<TimesCardNotificationActionProvider>();
}
std::shared_ptr<MemberNotificationActionProvider> NewMemberNotificationActionProvider() {
    return std::make_shared<MemberNotificationActionProvider>();
}

void RegisterNotificationActionProviders(NotificationActionRegistry& registry,
                                         std::shared_ptr<const UpdaterNotificationActionProvider> updater,
                                         std::shared_ptr<const TimesCardNotificationActionProvider> timesCard,
                                         std::shared_ptr<const MemberNotificationActionProvider> member) {
    // These calls fix the button order; a null provider is skipped and the rest keep their places.
    registry.Register(std::move(updater));
    registry.Register(std::move(timesCard));
    registry.Register(std::move(member));
}

}  // namespace tellam::service
