/*
 * Sells, voids and reads count cards on top of the repositories, with "today" taken from the
 * injected clock. An opening settles its terms first, checks them, plans the staff's commission
 * and only then writes card, items and trade data through one repository call. The reads load
 * cards, fill in their uses counted from the bills, and let the model rules judge status and
 * usability from card, day and counts. That order matters, because the responses are built from
 * the counts filled in before. A method takes the day once and passes it on, so one answer cannot
 * mix two days around midnight.
 */
#include "service/timescard/times_card_service.h"

#include <algorithm>

#include "model/dates.h"
#include "model/times_card_rules.h"
#include "model/trade.h"
#include "platform/sql/errors.h"
#include "service/timescard/times_card_checks.h"
#include "service/timescard/times_card_template_service.h"

namespace tellam::service {

using model::TimePoint;
using model::TimesCard;

namespace {

// What a card is sold with: the request's own values, or a template's.
struct Terms {
    model::TimesCardDuration duration;
    // Stored on the card only when the duration is the custom tier.
    int64_t customDays = 0;
    // An empty list means the card covers every item; Open derives AllItems from it.
    std::vector<uint64_t> itemIDs;
    int64_t totalTimes = 0;
    int64_t dailyLimit = 0;
    int64_t amount = 0;
    std::string namePrefix;
};

// How far ahead the expiring list looks, and how few uses make a card "low".
int64_t Clamp(int64_t v, int64_t fallback, int64_t most) {
    // Zero and negative values take the fallback, not the nearest bound: with 30 and 365, -5 gives
    // 30, 7 stays 7 and 1000 gives 365.
    if (v <= 0) return fallback;
    return std::min(v, most);
}

}  // namespace

Result<std::vector<model::TimesCardItem>> resolveTimesCardScopeItems(const repository::ConsumeItemRepository& items,
                                                                     const std::vector<uint64_t>& itemIDs) {
    // One missing or disabled item fails the whole call, so a card is not sold with fewer items
    // than were asked for.
    const auto snapshots = TL_TRY(resolveItemSnapshots(items, itemIDs));
    std::vector<model::TimesCardItem> out;
    out.reserve(snapshots.size());
    for (const auto& s : snapshots) {
        model::TimesCardItem item;
        item.ConsumeItemID = s.ConsumeItemID;
        item.ItemName = s.ItemName;
        out.push_back(std::move(item));
    }
    return out;
}

Status TimesCardService::FillUsage(std::vector<TimesCard>& cards, TimePoint today) const {
    // An empty page needs no usage query.
    if (cards.empty()) return Ok();
    std::vector<uint64_t> ids;
    ids.reserve(cards.size());
    // All cards go into one query, and its answer is matched back by id, instead of one query for
    // each card.
    for (const auto& c : cards) ids.push_back(c.ID);
    const auto usage = TL_TRY(d_.bills->CountTimesCardUsage(ids, today));
    // A card without bills has no entry: no uses at all.
    for (auto& c : cards) {
        auto it = usage.find(c.ID);
        c.UsedTotal = it == usage.end() ? 0 : it->second.Total;
        c.UsedToday = it == usage.end() ? 0 : it->second.Today;
    }
    return Ok();
}

Result<TimesCardListResponse> TimesCardService::List(const TimesCardListRequest& req) const {
    // The same day filters the query, counts today's uses and sets the shown status, so the three
    // agree.
    const repository::TimesCardQuery q{req, model::Today(clock_)};
    auto page = TL_TRY(d_.cards->List(q));
    // Must come before the responses are built, since they copy the counts from the cards.
    TL_CHECK(FillUsage(page.Rows, q.Today));
    TimesCardListResponse out;
    out.Total = page.Total;
    out.List.reserve(page.Rows.size());
    for (const auto& c : page.Rows) out.List.push_back(TimesCardResponse::Of(c, q.Today));
    return out;
}

Result<TimesCardResponse> TimesCardService::Get(uint64_t id) const {
    // A list of one, so that the single read shares FillUsage with the pages.
    std::vector<TimesCard> one{TL_TRY(GetByID(id))};
    const TimePoint today = model::Today(clock_);
    TL_CHECK(FillUsage(one, today));
    return TimesCardResponse::Of(one.front(), today);
}

Result<TimesCard> TimesCardService::GetByID(uint64_t id) const {
    auto card = d_.cards->FindByID(id);
    // Only the missing record is translated. Other database errors pass through unchanged, so a
    // failed query is not reported as a missing card.
    if (!card && card.error().Is(platform::sql::ErrRecordNotFound)) return Fail(ErrTimesCardNotFound);
    return card;
}

Result<std::map<uint64_t, TimesCardUsage>> TimesCardService::Usage(const std::vector<uint64_t>& ids) const {
    return d_.bills->CountTimesCardUsage(ids, model::Today(clock_));
}

Result<TimesCardResponse> TimesCardService::Open(const TimesCardOpenRequest& in, TimePoint startDate,
                                                 uint64_t operatorID) const {
    const auto member = TL_TRY(d_.members->FindByID(in.MemberID));
    // A failed query has already returned above; an empty answer means the member does not exist
    // or was deleted.
    if (!member) return Fail(repository::ErrMemberNotFound);

    Terms t{in.Duration, in.CustomDays, in.ItemIDs, in.TotalTimes, in.DailyLimit, in.Amount, ""};
    if (in.TemplateID != 0) {
        // The template's values as they stand now, whatever the request says.
        const auto tpl = TL_TRY(d_.templates->FindByID(in.TemplateID));
        if (!tpl) return Fail(ErrTimesCardTemplateNotFound);
        if (!tpl->Enabled) return Fail(ErrTimesCardTemplateDisabled);
        // Open takes an empty item list as "all items", so without this stop a template that lost
        // its items would sell a card for everything.
        if (!tpl->AllItems && tpl->Items.empty()) return Fail(ErrTimesCardTemplateInvalid);
        // The item list starts empty on purpose: an all-items template must also displace the
        // items named in the request.
        t = {tpl->Duration, tpl->CustomDays, {}, tpl->TotalTimes, tpl->DailyLimit, tpl->OpenAmount, tpl->Name};
        if (!tpl->AllItems) {
            for (const auto& item : tpl->Items) t.itemIDs.push_back(item.ConsumeItemID);
        }
    }
    // Runs after the terms are settled, so a template's values pass the same checks as the
    // request's own.
    TL_CHECK(validateTimesCardConfig(t.duration, t.customDays, t.totalTimes, t.dailyLimit, t.amount));

    const TimePoint today = model::Today(clock_);
    // Cut to the day before the comparison: tomorrow at 10:00 becomes tomorrow's midnight, and
    // yesterday at 23:00 is still yesterday.
    const TimePoint start = startDate == TimePoint{} ? today : model::NormalizeDate(startDate);
    if (start < today) return Fail(ErrTimesCardStartBeforeToday);
    auto expire = model::ExpireDate(t.duration, start, t.customDays);
    // Tests whether the calculation failed, not whether there is a date: a permanent card succeeds
    // with an empty expiry. 30 custom days from 10 March end on 8 April, the first day included.
    if (!expire) return Fail(ErrTimesCardDurationInvalid);

    const model::PayChannel channel = in.PayChannel.Normalize();
    if (!channel.Valid()) return Fail(model::ErrPayChannelInvalid);

    TimesCard card;
    card.MemberID = member->ID;
    card.Duration = t.duration;
    // The request may carry custom days with another tier; a month card sent with 30 stores 0.
    card.CustomDays = t.duration == model::TimesCardDuration::kCustom ? t.customDays : 0;
    card.StartDate = start;
    card.ExpireDate = *expire;
    card.TotalTimes = t.totalTimes;
    card.DailyLimit = t.dailyLimit;
    // The whole price comes in through the outside channel.
    card.OpenAmount = card.CashPay = t.amount;
    card.PayChannel = channel;
    card.Remark = in.Remark;
    card.AllItems = t.itemIDs.empty();
    card.AdminID = operatorID;
    // Template items are resolved again too, so one disabled since the template was made refuses
    // the sale.
    if (!card.AllItems) card.Items = TL_TRY(resolveTimesCardScopeItems(*d_.items, t.itemIDs));

    // A draft for the commission plan only, which needs the kind of trade and the money taken: 10%
    // of 30000 gives 3000. What goes on to the write is the staff and commission planned from it.
    model::Trade draft;
    draft.Type = model::TradeAction(model::TradeAction::kTimesCardOpen);
    draft.CashDelta = t.amount;
    const SaleStaff staff = TL_TRY(PlanSaleStaff(*d_.employees, in.EmployeeIDs, in.Commission, draft));

    // On success the card comes back with its id and name filled in, which the response below
    // relies on.
    auto written = d_.cards->CreateWithItems(card, t.namePrefix, staff.Employees, staff.Commission);
    if (!written) {
        // The only row the transaction looks up is the member's: it was
        // deleted since the check above.
        if (written.error().Is(platform::sql::ErrRecordNotFound)) return Fail(repository::ErrMemberNotFound);
        return Fail(written.error());
    }
    return TimesCardResponse::Of(card, today);
}

Status TimesCardService::Void(uint64_t id, const std::string& remark, uint64_t operatorID) const {
    // Reading first turns a missing or already voided card into ErrTimesCardNotFound, which the
    // update alone would not report.
    TL_TRY(GetByID(id));
    // A void racing this one changes no row; the card is voided either way.
    TL_TRY(d_.cards->Void(id, remark, operatorID));
    return Ok();
}

Result<std::vector<TimesCard>> TimesCardService::ListExpiring(int64_t days) const {
    const TimePoint today = model::Today(clock_);
    // The last day is included: with the fallback of 30, a card ending 30 days from today is
    // listed and one ending on day 31 is not.
    const TimePoint last = TL_TRY(model::AddCalendarDays(today, Clamp(days, 30, 365)));
    return d_.cards->ListExpiring(today, last);
}

Result<std::vector<TimesCard>> TimesCardService::ListLowRemaining(int64_t most) const {
    return d_.cards->ListLowRemaining(model::Today(clock_), Clamp(most, 3, 100));
}

TimePoint TimesCardService::Today() const { return model::Today(clock_); }

Result<std::vector<TimesCardUsabilityResponse>> TimesCardService::ListForItem(uint64_t memberID,
                                                                             uint64_t itemID) const {
    std::vector<TimesCardUsabilityResponse> out;
    // No member or no item chosen yet is an empty answer, not an error.
    if (memberID == 0 || itemID == 0) return out;
    auto cards = TL_TRY(d_.cards->ListByMember(memberID));
    if (cards.empty()) return out;

    const TimePoint today = model::Today(clock_);
    TL_CHECK(FillUsage(cards, today));
    // Kept apart and appended at the end, so both groups keep the order the repository gave.
    std::vector<TimesCardUsabilityResponse> unusable;
    for (const auto& c : cards) {
        // An empty reason means usable. Below, the list is chosen by it before the text is moved
        // into the entry.
        auto reason = model::UnusableReason(c, today, itemID, c.UsedTotal, c.UsedToday);
        (reason.empty() ? out : unusable).push_back({TimesCardResponse::Of(c, today), std::move(reason)});
    }
    std::move(unusable.begin(), unusable.end(), std::back_inserter(out));
    return out;
}

Result<TimesCardPreviewExpireResponse> TimesCardService::PreviewExpireDate(model::TimesCardDuration duration,
                                                                           TimePoint start,
                                                                           int64_t customDays) const {
    TimesCardPreviewExpireResponse out;
    out.StartDate = start == TimePoint{} ? model::Today(clock_) : model::NormalizeDate(start);
    auto expire = model::ExpireDate(duration, out.StartDate, customDays);
    if (!expire) return Fail(ErrTimesCardDurationInvalid);
    out.ExpireDate = *expire;
    return out;
}

Result<TimesCardCheckoutPlan> TimesCardService::BuildCheckoutPlan(uint64_t cardID) const {
    if (cardID == 0) return Fail(ErrTimesCardNotFound);
    const TimesCard card = TL_TRY(GetByID(cardID));
    if (card.MemberID == 0) return Fail(repository::ErrMemberNotFound);
    const auto member = TL_TRY(d_.members->FindByID(card.MemberID));
    if (!member) return Fail(repository::ErrMemberNotFound);

    const TimePoint today = model::Today(clock_);
    const auto usage = TL_TRY(d_.bills->CountTimesCardUsage({card.ID}, today));
    TimesCardUsage used;
    if (auto it = usage.find(card.ID); it != usage.end()) used = it->second;
    // Total uses count here, so a used-up card is refused as not active. A spent daily limit is
    // not a refusal; it leads to a plan with a hint.
    if (model::StatusOn(card, today, used.Total) != model::TimesCardStatus::kActive) {
        return Fail(ErrTimesCardNotActive);
    }

    TimesCardCheckoutPlan plan;
    plan.MemberID = card.MemberID;
    // A limit of 0 means no daily limit; with a limit of 2, the second use today makes this false.
    const bool dailyLeft = card.DailyLimit == 0 || used.Today < card.DailyLimit;
    using Reason = model::TimesCardCheckoutReason;
    // Builds the plan that leaves item and card at 0. A spent daily limit replaces whatever reason
    // the caller gives, because choosing another item would not help today.
    auto manual = [&](std::string_view reason, std::string_view hint) {
        if (!dailyLeft) reason = Reason::kDailyLimit, hint = kTimesCardPlanDailyLimitHint;
        plan.Reason = Reason(reason);
        plan.Hint = hint;
        return plan;
    };
    if (card.AllItems) return manual(Reason::kAllItems, kTimesCardPlanAllItemsHint);

    // The card's items in the order they were stored, each as the catalogue
    // holds it now.
    std::vector<uint64_t> ids;
    for (const auto& i : card.Items) ids.push_back(i.ConsumeItemID);
    const auto items = ids.empty() ? std::vector<model::ConsumeItem>{} : TL_TRY(d_.items->FindByIDs(ids));
    for (const auto& i : card.Items) {
        // Looked up by id, so the card's own order decides and an item gone from the catalogue is
        // passed over.
        auto it = std::find_if(items.begin(), items.end(),
                               [&](const model::ConsumeItem& c) { return c.ID == i.ConsumeItemID; });
        if (it == items.end() || !it->Enabled) continue;
        // Asks for one use. With the daily limit spent no item passes, and the loop falls through
        // to the manual plan.
        if (!model::CheckUse(card, today, i.ConsumeItemID, 1, used.Total, used.Today).empty()) continue;
        plan.ItemID = i.ConsumeItemID;
        plan.CardID = card.ID;
        return plan;
    }
    return manual(Reason::kNoUsableItem, kTimesCardPlanNoItemHint);
}

std::shared_ptr<TimesCardService> NewTimesCardService(TimesCardService::Deps deps, const base::Clock& clock) {
    return std::make_shared<TimesCardService>(std::move(deps), clock);
}

}  // namespace tellam::service
