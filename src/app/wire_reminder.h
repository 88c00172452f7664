#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"

namespace tellam::infra::reminder {
class Manager;
}
namespace tellam::service {
class TimesCardExpiringScanner;
}

namespace tellam::app {

// Reminders: the one background task and its scanner of expiring count cards.
class ReminderArea final : public AreaBase {
public:
    explicit ReminderArea(Container& c) : c_(c) {}

    [[nodiscard]] Result<std::shared_ptr<infra::reminder::Manager>> Manager();
    [[nodiscard]] Result<std::shared_ptr<service::TimesCardExpiringScanner>> TimesCardScanner();

    // Start-up call "reminder.Register".
    [[nodiscard]] Status Register();
    // Start-up call "reminder.Bind": starts the task and lets the exit end it.
    [[nodiscard]] Status Bind();

private:
    Container& c_;
    Lazy<infra::reminder::Manager> manager_;
    Lazy<service::TimesCardExpiringScanner> timesCard_;
};

}  // namespace tellam::app
