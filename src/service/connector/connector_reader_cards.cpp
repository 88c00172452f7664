// The count card queries of the connector: one member's cards, the two
// reminder lists across the shop, and the card templates.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "infra/connector/card_reminders.h"
#include "model/dates.h"
#include "model/times_card_rules.h"
#include "service/connector/connector_reader.h"
#include "service/timescard/times_card_service.h"
#include "service/timescard/times_card_template_service.h"

namespace tellam::service {

namespace c = infra::connector;
using model::TimePoint;

namespace {

// An empty kind means the same as "all". For any other kind that is not the times card, the
// callers answer with an empty result, not an error.
bool ReadsTimesCards(std::string_view kind) {
    return kind.empty() || kind == c::kCardKindAll || kind == c::kCardKindTimesCard;
}

// DurationText takes a whole card, so a blank one is filled with just the two fields that describe
// the term. Cards and templates both get their label here and so read alike.
std::string DurationLabel(const model::TimesCardDuration& duration, int64_t customDays) {
    model::TimesCard terms;
    terms.Duration = duration;
    terms.CustomDays = customDays;
    return model::DurationText(terms);
}

// A permanent card gives no value instead of a number, so that it cannot be mistaken for a card
// with 0 days left.
std::optional<int64_t> RemainingDaysOn(const model::TimesCard& card, TimePoint today) {
    const model::TimesCardDaysLeft left = model::RemainingDays(card, today);
    if (left.Permanent) return std::nullopt;
    return left.Days;
}

// A card of the member's list, from the card service's answer (which counted
// its uses and judged its status on `today`).
c::TimesCardOutput ToConnectorTimesCard(const TimesCardResponse& r, TimePoint today) {
    // RemainingDaysOn needs a model card and the response is not one. Only the two dates are
    // copied, so this card must not be used for anything that depends on its uses or limits.
    model::TimesCard dates;
    dates.StartDate = r.StartDate;
    dates.ExpireDate = r.ExpireDate;
    c::TimesCardOutput out;
    out.ID = r.ID;
    out.Name = r.Name;
    out.Duration = r.Duration.str();
    out.DurationLabel = DurationLabel(r.Duration, r.CustomDays);
    out.Status = r.Status.str();
    out.StartDate = model::FormatDate(r.StartDate);
    if (r.ExpireDate) out.ExpireDate = model::FormatDate(*r.ExpireDate);
    out.RemainingDays = RemainingDaysOn(dates, today);
    out.TotalTimes = r.TotalTimes;
    out.UsedTotal = r.UsedTotal;
    out.RemainingTimes = r.RemainingTotal;
    out.DailyLimit = r.DailyLimit;
    out.UsedToday = r.UsedToday;
    out.AllItems = r.AllItems;
    // The list stays empty for a card that covers all items, so a reader must look at AllItems
    // before taking an empty list to mean that nothing is covered.
    if (!r.AllItems) {
        for (const auto& item : r.Items) out.Items.push_back(item.ItemName);
    }
    out.OpenAmountCents = r.OpenAmount;
    out.Remark = r.Remark;
    return out;
}

c::TimesCardTemplateOutput ToConnectorTimesTemplate(const TimesCardTemplateResponse& t) {
    c::TimesCardTemplateOutput out;
    out.ID = t.ID;
    out.Name = t.Name;
    out.Duration = t.Duration.str();
    out.DurationLabel = DurationLabel(t.Duration, t.CustomDays);
    out.CustomDays = t.CustomDays;
    out.TotalTimes = t.TotalTimes;
    out.DailyLimit = t.DailyLimit;
    out.OpenAmountCents = t.OpenAmount;
    out.AllItems = t.AllItems;
    // As with a card, the item names are given only when the template is limited to certain items.
    if (!t.AllItems) {
        for (const auto& item : t.Items) out.Items.push_back(item.ItemName);
    }
    out.Enabled = t.Enabled;
    out.DefaultRemark = t.DefaultRemark;
    out.Valid = t.Valid;
    return out;
}

// Unlike the member's list, which copies a status and remainder already worked out, this derives
// both from the card and `usedTotal`. The caller must therefore pass all uses of the card and load
// its holder beforehand.
c::ReminderItem ToReminder(const model::TimesCard& card, TimePoint today, int64_t usedTotal) {
    c::ReminderItem item;
    c::CardReminderOutput& out = item.out;
    out.Type = std::string(c::kCardKindTimesCard);
    out.CardID = card.ID;
    out.MemberID = card.Member.ID;
    out.MemberNickname = card.Member.Nickname;
    out.MemberPhone = card.Member.Phone;
    out.Name = model::DisplayName(card);
    out.Status = model::StatusOn(card, today, usedTotal).str();
    out.StartDate = model::FormatDate(card.StartDate);
    out.ExpireDate = card.ExpireDate ? model::FormatDate(*card.ExpireDate) : std::string();
    out.RemainingDays = RemainingDaysOn(card, today);
    out.RemainingTimes = model::Remaining(card, usedTotal);
    // The output holds the expiry only as text, empty when there is none; the date itself is kept
    // beside it as an optional value.
    item.due = card.ExpireDate;
    return item;
}

// The reminder page of `cards` as their reader gave them (holders loaded):
// cards of deleted holders dropped before anything is counted, the uses of
// the rest in one read, sorted and paged.
Result<c::CardReminderPage> RemindersOf(const TimesCardService& times, std::vector<model::TimesCard> cards,
                                        int64_t page, int64_t pageSize) {
    // A holder ID of 0 marks a card whose member is gone. Dropping it here keeps it out of the
    // usage read and out of the list that is paged below.
    std::erase_if(cards, [](const model::TimesCard& card) { return card.Member.ID == 0; });
    std::vector<uint64_t> ids;
    ids.reserve(cards.size());
    for (const auto& card : cards) ids.push_back(card.ID);
    // Taken once before the loop, so that all cards of the answer are judged on the same day even
    // if midnight passes meanwhile.
    const TimePoint today = times.Today();
    const auto usage = TL_TRY(times.Usage(ids));
    std::vector<c::ReminderItem> items;
    items.reserve(cards.size());
    for (const auto& card : cards) {
        // A card without an entry in the usage map counts as unused: its total is 0, not an error.
        const auto it = usage.find(card.ID);
        items.push_back(ToReminder(card, today, it == usage.end() ? 0 : it->second.Total));
    }
    // The whole list is sorted before a page is cut from it; sorting after the cut would order
    // each page only within itself. It also means that every card is converted, however small the
    // page.
    c::SortReminders(items);
    return c::PaginateReminders(std::move(items), page, pageSize);
}

}  // namespace

Result<c::MemberCardsOutput> ConnectorReader::ListMemberCards(const base::Context&, uint64_t memberID) {
    // Runs before the list is read, so that a missing or deleted member is answered with an error
    // and an empty list means a member without cards.
    TL_CHECK(EnsureMember(memberID));
    TimesCardListRequest q;
    q.MemberID = memberID;
    // The list counts the uses of all the member's cards in one read.
    const auto cards = TL_TRY(s_.times->List(q));
    const TimePoint today = s_.times->Today();
    c::MemberCardsOutput out;
    out.TimesCards.reserve(cards.List.size());
    for (const auto& card : cards.List) out.TimesCards.push_back(ToConnectorTimesCard(card, today));
    return out;
}

Result<c::CardReminderPage> ConnectorReader::ListExpiringCards(const base::Context&,
                                                               const c::ExpiringCardsQuery& q) {
    // Decided before any read, so a kind this reader does not serve costs no query.
    if (!ReadsTimesCards(q.Kind)) return c::CardReminderPage{};
    auto cards = TL_TRY(s_.times->ListExpiring(q.Days));
    // The cards are moved because RemindersOf takes its own list and removes entries from it.
    return RemindersOf(*s_.times, std::move(cards), q.Page, q.PageSize);
}

Result<c::CardReminderPage> ConnectorReader::ListLowRemainingTimesCards(const base::Context&,
                                                                        const c::LowRemainingCardsQuery& q) {
    // The query has no kind to check, since it concerns times cards alone.
    auto cards = TL_TRY(s_.times->ListLowRemaining(q.MaxRemaining));
    return RemindersOf(*s_.times, std::move(cards), q.Page, q.PageSize);
}

Result<c::CardTemplatesOutput> ConnectorReader::ListCardTemplates(const base::Context&,
                                                                  const std::string& kind, bool enabledOnly) {
    c::CardTemplatesOutput out;
    if (!ReadsTimesCards(kind)) return out;
    TimesCardTemplateListRequest q;
    q.Page = 1;
    q.PageSize = 0;
    // The filter is handed to the template service; the loop below converts whatever comes back,
    // in the same order, and drops nothing itself.
    q.EnabledOnly = enabledOnly;
    const auto templates = TL_TRY(s_.timesTemplates->List(q));
    out.TimesCards.reserve(templates.List.size());
    for (const auto& t : templates.List) out.TimesCards.push_back(ToConnectorTimesTemplate(t));
    return out;
}

}  // namespace tellam::service
