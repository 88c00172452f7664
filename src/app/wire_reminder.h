#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "infra/reminder/reminder_manager.h"
#include "service/reminder/times_card_expiring_scanner.h"
#include "service/settings/settings_appliers.h"

namespace tellam::app {

// The settings screen's wake of the reminder task: a pass at once.
class ReminderWake final : public service::ReminderWaker {
public:
    explicit ReminderWake(std::shared_ptr<infra::reminder::Manager> manager) : manager_(std::move(manager)) {}
    void ScanNow() override { manager_->ScanNow(); }

private:
    std::shared_ptr<infra::reminder::Manager> manager_;
};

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
