/*
 * Turns a loaded card into the answer the pages read, copying stored fields and deriving the name,
 * remaining uses, status and void moment. It reads nothing itself, so relations, items and used
 * counts must be filled beforehand.
 */
#include "service/timescard/times_card_records.h"

#include "model/times_card_rules.h"

namespace tellam::service {

TimesCardResponse TimesCardResponse::Of(const model::TimesCard& card, std::chrono::system_clock::time_point day) {
    TimesCardResponse r;
    r.ID = card.ID;
    r.Name = model::DisplayName(card);
    r.CreatedAt = card.CreatedAt;
    r.UpdatedAt = card.UpdatedAt;
    r.MemberID = card.MemberID;
    r.Member = BillMemberResponse::Of(card.Member);
    r.Duration = card.Duration;
    r.CustomDays = card.CustomDays;
    r.StartDate = card.StartDate;
    r.ExpireDate = card.ExpireDate;
    r.TotalTimes = card.TotalTimes;
    r.UsedTotal = card.UsedTotal;
    // Takes the same used count as the status below, so the two cannot disagree.
    r.RemainingTotal = model::Remaining(card, card.UsedTotal);
    r.DailyLimit = card.DailyLimit;
    r.UsedToday = card.UsedToday;
    r.AllItems = card.AllItems;
    // An all-items card covers the whole catalogue; any stray item rows it
    // carries would only mislead the pages.
    if (!card.AllItems) {
        r.Items.reserve(card.Items.size());
        for (const auto& i : card.Items) r.Items.push_back({i.ConsumeItemID, i.ItemName});
    }
    r.OpenAmount = card.OpenAmount;
    r.CashPay = card.CashPay;
    r.PayChannel = card.PayChannel.Normalize();
    r.Remark = card.Remark;
    r.AdminID = card.AdminID;
    // An id of 0 means the account row was not loaded; the block then keeps its defaults.
    if (card.Admin.ID != 0) r.Admin = BillAdminResponse::Of(card.Admin);
    // Depends on `day`, so an answer kept past that day can show an outdated status.
    r.Status = model::StatusOn(card, day, card.UsedTotal);
    r.VoidRemark = card.VoidRemark;
    if (card.VoidAdmin.ID != 0) r.VoidAdmin = BillAdminResponse::Of(card.VoidAdmin);
    // DeletedAt doubles as flag and time: 0 is a live card, anything else the void moment in Unix
    // seconds.
    if (card.DeletedAt != 0) {
        r.VoidedAt = std::chrono::system_clock::time_point(std::chrono::seconds(static_cast<int64_t>(card.DeletedAt)));
    }
    return r;
}

}  // namespace tellam::service
