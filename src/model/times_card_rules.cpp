/*
 * Works out what a count card allows on a given day, and writes and reads back the text that
 * describes it. ExpireDate() turns the tier and start into the last valid day; the status, reason
 * and days-left functions then compare a day with the card's dates, both ends included. CheckUse()
 * runs UnusableReason() for a single use before it weighs the whole batch. Describe() and
 * SplitTimesCardDesc() share kSeparator and kCountMark, so a change to either constant also
 * affects how descriptions already stored are read. The functions keep no state and leave the card
 * unchanged.
 */
#include "model/times_card_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "base/text.h"

namespace tellam::model {
namespace {

using D = TimesCardDuration;
using Reason = TimesCardUnusableReason;

// Label() searches these rows and falls back to the tier's own text, so a tier added without a row
// shows up raw. The size is fixed and has to grow with the rows.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kLabels{{
    {D::kDay1, "1天"},
    {D::kDay3, "3天"},
    {D::kDay7, "7天"},
    {D::kDay15, "15天"},
    {D::kHalfMonth, "半月"},
    {D::kMonth, "1个月"},
    {D::kQuarter, "3个月"},
    {D::kYear, "1年"},
    {D::kCustom, "自定义"},
    {D::kPermanent, "永久"},
}};

constexpr std::string_view kSeparator = " \u00b7 ";
// There is no space around this dot, so a search for kSeparator cannot match the one in the use
// count.
constexpr std::string_view kCountMark = "次\u00b7";

bool Before(TimePoint a, TimePoint b) { return a < b; }

// Strictly before, so the card still works on its expiry day; without a date it never expires.
bool Expired(const TimesCard& card, TimePoint day) { return card.ExpireDate && *card.ExpireDate < day; }

}  // namespace

bool IsPermanent(const TimesCardDuration& d) { return d == D::kPermanent; }

std::string Label(const TimesCardDuration& d) {
    for (const auto& [value, label] : kLabels) {
        if (d == value) return std::string(label);
    }
    return d.str();
}

int64_t Days(const TimesCardDuration& d) {
    if (d == D::kDay1) return 1;
    if (d == D::kDay3) return 3;
    if (d == D::kDay7) return 7;
    if (d == D::kDay15 || d == D::kHalfMonth) return 15;
    return 0;
}

Result<std::optional<TimePoint>> ExpireDate(const TimesCardDuration& d, TimePoint start, int64_t customDays) {
    using Out = std::optional<TimePoint>;
    if (IsPermanent(d)) return Out();
    // Has to come before the day arithmetic: an unknown tier has Days() 0 and would end the day
    // before it starts.
    if (!d.Valid()) {
        return Fail(Error::WithCause(fmt::format("{}: {}", ErrTimesCardDurationUnknown.Text(), d.str()),
                                     ErrTimesCardDurationUnknown));
    }
    int months = 0;
    if (d == D::kMonth) months = 1;
    if (d == D::kQuarter) months = 3;
    if (d == D::kYear) months = 12;
    if (months > 0) {
        // A year on from the last days the calendar holds is no date.
        TL_CHECK(AddCalendarDays(start, 366));
        // 2024-01-31 plus one month has no 31st to land on and becomes 2024-02-29. The 366-day
        // check above is sized for the year tier but applies to the shorter month tiers too.
        return Out(AddCalendarMonthsClamped(start, months));
    }
    if (d == D::kCustom) {
        if (customDays < 1) return Fail(ErrTimesCardCustomDays);
        // The start is day one, hence the minus 1: 45 days from 2025-01-01 end on 2025-02-14.
        return Out(TL_TRY(AddCalendarDays(start, customDays - 1)));
    }
    return Out(TL_TRY(AddCalendarDays(start, Days(d) - 1)));
}

TimesCardStatus StatusOn(const TimesCard& card, TimePoint day, int64_t usedTotal) {
    if (card.DeletedAt != 0) return TimesCardStatus(TimesCardStatus::kVoided);
    if (Before(day, card.StartDate)) return TimesCardStatus(TimesCardStatus::kPending);
    if (Expired(card, day)) return TimesCardStatus(TimesCardStatus::kExpired);
    if (usedTotal < card.TotalTimes) return TimesCardStatus(TimesCardStatus::kActive);
    return TimesCardStatus(TimesCardStatus::kExhausted);
}

// Looks at the dates alone; a voided or used-up card can still be active here.
bool IsActiveOn(const TimesCard& card, TimePoint day) { return !Before(day, card.StartDate) && !Expired(card, day); }

bool CoversItem(const TimesCard& card, uint64_t itemID) {
    return card.AllItems || std::any_of(card.Items.begin(), card.Items.end(),
                                        [&](const TimesCardItem& i) { return i.ConsumeItemID == itemID; });
}

TimesCardUnusableReason UnusableReason(const TimesCard& card, TimePoint day, uint64_t itemID, int64_t usedTotal,
                                       int64_t usedToday) {
    // The first failing test gives the reason, so an item outside the card's scope is reported as
    // such even when the uses are gone too.
    if (Before(day, card.StartDate)) return Reason(Reason::kPending);
    if (Expired(card, day)) return Reason(Reason::kExpired);
    if (!CoversItem(card, itemID)) return Reason(Reason::kItemScope);
    if (usedTotal >= card.TotalTimes) return Reason(Reason::kTotalExhausted);
    if (card.DailyLimit > 0 && usedToday >= card.DailyLimit) return Reason(Reason::kDailyLimit);
    return Reason(Reason::kUsable);
}

TimesCardUnusableReason CheckUse(const TimesCard& card, TimePoint day, uint64_t itemID, int64_t useCount,
                                 int64_t usedTotal, int64_t usedToday) {
    if (auto r = UnusableReason(card, day, itemID, usedTotal, usedToday); !r.empty()) return r;
    // Summed wide, so that no count however large wraps around.
    using Wide = __int128;
    // With 8 of 10 used, a batch of 2 fits and one of 3 gives kTotalExhausted, though single uses
    // remain. A count of 0 or less gets the same reason.
    if (useCount <= 0 || Wide(useCount) + usedTotal > card.TotalTimes) return Reason(Reason::kTotalExhausted);
    if (card.DailyLimit > 0 && Wide(useCount) + usedToday > card.DailyLimit) return Reason(Reason::kDailyLimit);
    return Reason(Reason::kUsable);
}

int64_t Remaining(const TimesCard& card, int64_t usedTotal) {
    if (usedTotal >= card.TotalTimes) return 0;
    return card.TotalTimes - usedTotal;
}

TimesCardDaysLeft RemainingDays(const TimesCard& card, TimePoint day) {
    if (!card.ExpireDate) return {0, true};
    // A card running from 2024-05-02 to 2024-05-08 has 7 days left when asked on 2024-05-01, not
    // 8.
    const TimePoint from = Before(day, card.StartDate) ? card.StartDate : day;
    if (*card.ExpireDate < from) return {0, false};
    return {CalendarDaysBetween(from, *card.ExpireDate) + 1, false};
}

std::string TimesCardName(std::string_view prefix, uint64_t cardID) {
    return fmt::format("{} #{}", prefix.empty() ? std::string_view("计次卡") : prefix, cardID);
}

std::string DisplayName(const TimesCard& card) {
    return card.Name.empty() ? TimesCardName("", card.ID) : card.Name;
}

std::string DurationText(const TimesCard& card) {
    if (card.Duration == D::kCustom) return fmt::format("自定义{}天", card.CustomDays);
    return Label(card.Duration);
}

std::string Describe(const TimesCard& card) {
    std::string detail = fmt::format("{}{}{}{}卡", kSeparator, card.TotalTimes, kCountMark, DurationText(card));
    if (card.ExpireDate) {
        detail = fmt::format("{} {}~{}", detail, FormatDate(card.StartDate), FormatDate(*card.ExpireDate));
    }
    // The snapshot columns hold kCardDescMaxChars characters. A long name
    // gives way, so that the uses and dates after it stay whole and the text
    // still splits back into name and detail.
    const size_t room = kCardDescMaxChars - std::min(kCardDescMaxChars, base::CodePointCount(detail));
    // A detail of 33 characters leaves 222 for the name. The inner std::min keeps the unsigned
    // subtraction from wrapping when the detail alone is longer than the limit.
    return base::FirstCodePoints(DisplayName(card), room) + detail;
}

bool isTimesCardDescDetail(std::string_view text) {
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    return digits > 0 && text.substr(digits).starts_with(kCountMark);
}

TimesCardDescParts SplitTimesCardDesc(std::string_view description) {
    std::string text = base::TrimSpace(description);
    if (text.empty()) return {};
    // Searched from the end, since a name may hold the separator itself, as in "洗车 · 精洗卡 #3".
    const size_t at = text.rfind(kSeparator);
    if (at != std::string::npos && at > 0) {
        std::string_view detail = std::string_view(text).substr(at + kSeparator.size());
        if (isTimesCardDescDetail(detail)) return {text.substr(0, at), std::string(detail)};
    }
    return {"", std::move(text)};
}

std::string TimesCardNameFromDesc(uint64_t cardID, std::string_view description) {
    auto parts = SplitTimesCardDesc(description);
    if (!parts.Name.empty()) return std::move(parts.Name);
    if (cardID == 0) return {};
    return TimesCardName("", cardID);
}

TimesCardDescParts timesCardDisplayParts(uint64_t cardID, std::string_view description) {
    auto parts = SplitTimesCardDesc(description);
    if (!parts.Name.empty()) return parts;
    // The empty description leads straight to the default name, or to no name for card id 0.
    return {TimesCardNameFromDesc(cardID, ""), std::move(parts.Detail)};
}

}  // namespace tellam::model
