/*
 * Turns a stored card into the answer the pages show, copying most fields and working out the
 * name, the remaining uses and the status by the model's card rules. Related records are filled in
 * only when the card carries them.
 */
#include "controller/times_card_response/times_card_response.h"

#include "model/times_card_rules.h"

namespace tellam::controller {

namespace {

BillAdminResponse AdminOf(const model::Admin& a) { return {a.ID, a.Username, a.Nickname}; }

}  // namespace

TimesCardResponse toTimesCardResponse(const model::TimesCard& card, std::chrono::system_clock::time_point day) {
    TimesCardResponse r;
    r.ID = card.ID;
    r.Name = model::DisplayName(card);
    r.CreatedAt = card.CreatedAt;
    r.UpdatedAt = card.UpdatedAt;
    r.MemberID = card.MemberID;
    // ID 0 marks a member that is not there; r.Member then keeps its defaults, while MemberID is
    // still answered. The two admins below follow the same rule.
    if (card.Member.ID != 0) r.Member = {card.Member.ID, card.Member.Nickname, card.Member.Phone, card.Member.WechatID};
    r.Duration = card.Duration.str();
    r.CustomDays = card.CustomDays;
    r.StartDate = card.StartDate;
    r.ExpireDate = card.ExpireDate;
    r.TotalTimes = card.TotalTimes;
    r.UsedTotal = card.UsedTotal;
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
    r.PayChannel = card.PayChannel.Normalize().str();
    r.Remark = card.Remark;
    r.AdminID = card.AdminID;
    if (card.Admin.ID != 0) r.Admin = AdminOf(card.Admin);
    // The status is judged for the day passed in, not for the current time, so the same card can
    // answer differently for another day.
    r.Status = model::StatusOn(card, day, card.UsedTotal).str();
    r.VoidRemark = card.VoidRemark;
    if (card.VoidAdmin.ID != 0) r.VoidAdmin = AdminOf(card.VoidAdmin);
    // DeletedAt holds whole seconds since the epoch, and 0 means not voided: 86400 becomes one day
    // after the epoch, while 0 leaves VoidedAt at its default.
    if (card.DeletedAt != 0) {
        r.VoidedAt = std::chrono::system_clock::time_point(std::chrono::seconds(static_cast<int64_t>(card.DeletedAt)));
    }
    return r;
}

}  // namespace tellam::controller
