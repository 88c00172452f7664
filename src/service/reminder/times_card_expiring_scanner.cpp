/*
 * Turns count cards that are close to expiry into notifications, one pass per Scan call. A pass
 * takes today from the clock, lists the cards of the window, counts the uses of all of them at
 * once and publishes a message for each card that has some left. The scanner keeps no record of
 * what it has sent: the key built into each message is what stops a later pass from storing it
 * again.
 */
#include "service/reminder/times_card_expiring_scanner.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "base/text.h"
#include "infra/config/settings.h"
#include "model/dates.h"

namespace tellam::service {

std::string TimesCardReminderSubject(const model::Member& m) {
    std::string name = base::TrimSpace(m.Nickname);
    if (name.empty()) name = "未命名会员";
    std::string phone = base::TrimSpace(m.Phone);
    if (phone.empty()) return "会员" + name;
    return fmt::format("会员{}（{}）", name, phone);
}

model::Notification TimesCardExpiringMessage(const model::TimesCard& card, int64_t left) {
    // ExpireDate must be set, since it is read unchecked; Scan skips cards without one before it
    // calls this.
    const std::string expiry = model::FormatDate(*card.ExpireDate);
    model::Notification n;
    n.Type = model::NotificationType(model::NotificationType::kTimesCardExpiring);
    n.Title = "计次卡即将到期";
    n.Content = fmt::format("{}的计次卡将于 {} 到期，剩余 {} 次。", TimesCardReminderSubject(card.Member), expiry, left);
    n.TargetType = model::NotificationTargetType(model::NotificationTargetType::kTimesCard);
    n.TargetID = card.ID;
    n.MemberID = card.MemberID;
    // Card 7 expiring on 2025-03-11 gets "times_card_expiring:7:2025-03-11". Moving the expiry
    // date changes the key, so the card can be reminded again.
    n.DedupKey = fmt::format("{}:{}:{}", kTimesCardExpiringScanner, card.ID, expiry);
    return n;
}

bool TimesCardExpiringScanner::Enabled() const { return infra::config::TimesCardReminderEnabled(*cfg_); }

infra::reminder::ScanResult TimesCardExpiringScanner::Scan(std::stop_token) {
    infra::reminder::ScanResult out;
    const int64_t days = infra::config::TimesCardReminderAdvanceDays(*cfg_);
    const auto today = model::Today(clock_);
    // The end day itself still counts: with 7 days on 2025-03-10, a card expiring on 2025-03-17 is
    // listed.
    auto end = model::AddCalendarDays(today, days);
    if (!end) {
        out.Failure = end.error();
        return out;
    }
    auto cards = cards_->ListExpiring(today, *end);
    if (!cards) {
        out.Failure = cards.error();
        return out;
    }
    if (cards->empty()) return out;

    std::vector<uint64_t> ids;
    ids.reserve(cards->size());
    for (const auto& c : *cards) ids.push_back(c.ID);
    auto usage = bills_->CountTimesCardUsage(ids, today);
    if (!usage) {
        out.Failure = usage.error();
        return out;
    }

    for (const auto& card : *cards) {
        // A deleted member is not loaded; a permanent card never expires.
        if (card.Member.ID == 0 || !card.ExpireDate) continue;
        auto used = usage->find(card.ID);
        // A card of 10 uses with 4 consumed has 6 left. A card missing from the usage map has none
        // consumed, and an overdrawn card is held at 0.
        const int64_t left = std::max<int64_t>(0, card.TotalTimes - (used == usage->end() ? 0 : used->second.Total));
        if (left <= 0) continue;
        auto created = publisher_->Publish(TimesCardExpiringMessage(card, left));
        // A failure ends the pass here, but Created keeps the count of messages already published.
        if (!created) {
            out.Failure = created.error();
            return out;
        }
        // Publish yields false when the key is already taken, so Created counts new messages only.
        if (*created) ++out.Created;
    }
    return out;
}

std::shared_ptr<TimesCardExpiringScanner> NewTimesCardExpiringScanner(
    std::shared_ptr<NotificationService> publisher, std::shared_ptr<repository::TimesCardRepository> cards,
    std::shared_ptr<repository::BillRepository> bills, std::shared_ptr<const infra::config::Config> cfg,
    const base::Clock& clock) {
    return std::make_shared<TimesCardExpiringScanner>(std::move(publisher), std::move(cards), std::move(bills),
                                                      std::move(cfg), clock);
}

}  // namespace tellam::service
