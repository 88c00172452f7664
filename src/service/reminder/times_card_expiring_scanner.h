#pragma once

#include <memory>
#include <string>

#include "base/clock.h"
#include "infra/config/config.h"
#include "infra/reminder/reminder_manager.h"
#include "model/times_card.h"
#include "repository/bill/bill_repository.h"
#include "repository/timescard/times_card_repository.h"
#include "service/notification/notification_service.h"

namespace tellam::service {

inline constexpr std::string_view kTimesCardExpiringScanner = "times_card_expiring";

// "会员<name>" or "会员<name>（<phone>）": who the message is about; a member
// without a nickname is "未命名会员".
std::string TimesCardReminderSubject(const model::Member& m);
// The message of one card with `left` uses left; its key names the card and
// its expiry day, so a card is reminded once per expiry date.
model::Notification TimesCardExpiringMessage(const model::TimesCard& card, int64_t left);

// Writes one message for each started, live count card that expires within
// "reminder.timesCard.advanceDays" days (today included) and still has uses
// left. Both settings are read on every pass.
class TimesCardExpiringScanner final : public infra::reminder::Scanner {
public:
    // `clock` decides "today" and must outlive the scanner.
    TimesCardExpiringScanner(std::shared_ptr<NotificationService> publisher,
                             std::shared_ptr<repository::TimesCardRepository> cards,
                             std::shared_ptr<repository::BillRepository> bills,
                             std::shared_ptr<const infra::config::Config> cfg, const base::Clock& clock)
        : publisher_(std::move(publisher)),
          cards_(std::move(cards)),
          bills_(std::move(bills)),
          cfg_(std::move(cfg)),
          clock_(clock) {}

    bool Enabled() const override;
    std::string Name() const override { return std::string(kTimesCardExpiringScanner); }
    infra::reminder::ScanResult Scan(std::stop_token stop) override;

private:
    std::shared_ptr<NotificationService> publisher_;
    std::shared_ptr<repository::TimesCardRepository> cards_;
    std::shared_ptr<repository::BillRepository> bills_;
    std::shared_ptr<const infra::config::Config> cfg_;
    const base::Clock& clock_;
};

std::shared_ptr<TimesCardExpiringScanner> NewTimesCardExpiringScanner(
    std::shared_ptr<NotificationService> publisher, std::shared_ptr<repository::TimesCardRepository> cards,
    std::shared_ptr<repository::BillRepository> bills, std::shared_ptr<const infra::config::Config> cfg,
    const base::Clock& clock);

}  // namespace tellam::service
