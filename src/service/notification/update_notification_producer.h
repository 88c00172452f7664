#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "infra/updater/manager.h"
#include "model/notification.h"
#include "service/notification/notification_service.h"

namespace tellam::service {

// The update manager's notifier: one message-centre message per announced
// version, however often the version is found again.
class UpdateNotificationProducer final : public infra::updater::UpdateNotifier {
public:
    explicit UpdateNotificationProducer(std::shared_ptr<NotificationService> notifications);

    Result<bool> NotifyUpdateAvailable(const std::string& version, const std::string& notes) override;

private:
    std::shared_ptr<NotificationService> notifications_;
};

std::shared_ptr<UpdateNotificationProducer> NewUpdateNotificationProducer(
    std::shared_ptr<NotificationService> notifications);

// The message for `version` and `notes`, both already normalised.
model::Notification buildUpdateAvailableNotification(const std::string& version, const std::string& notes);
std::string normalizeVersion(std::string_view version);
std::string normalizeUpdateNotes(std::string_view notes);

}  // namespace tellam::service
