#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "model/dates.h"
#include "model/enums.h"
#include "model/times_card.h"

// The rules of a count card that the opening, the checkout, the card lists,
// the receipts and the reminders share: how a validity tier turns a start
// date into an expiry date, what a card is on a given day, whether it may be
// used, what is left, and the texts that name and describe it. Uses are never
// stored on the card; callers count them from the card's bills and pass them
// in. Every "day" is a local midnight (Today of the dates module). Only the
// expiry date can fail; everything else takes any value as it comes.
namespace tellam::model {

inline const Error ErrTimesCardDurationUnknown = Error::New("计次卡有效期档位不合法");
inline const Error ErrTimesCardCustomDays = Error::New("自定义天数必须大于 0");

// The validity tiers.

// "permanent".
bool IsPermanent(const TimesCardDuration& d);
// The tier's Chinese label ("1个月"); a text that is no tier comes back as it is.
std::string Label(const TimesCardDuration& d);
// Length of a day tier: 1, 3, 7, 15 ("day15" and "halfMonth"); 0 for the others.
int64_t Days(const TimesCardDuration& d);
// The last valid day of a card of tier `d` starting on `start`: none for a
// permanent card; a day tier counts the start as its first day; a month tier
// lands on the same day of the month 1, 3 or 12 months on, clamped to a
// shorter month, and that day is still valid; "custom" lasts `customDays`
// days from the start (at least 1). A text that is no tier fails with
// "计次卡有效期档位不合法: <text>", custom days below 1 with
// "自定义天数必须大于 0", and a date beyond what the calendar holds with
// ErrDateOutOfRange.
[[nodiscard]] Result<std::optional<TimePoint>> ExpireDate(const TimesCardDuration& d, TimePoint start,
                                                          int64_t customDays);

// A card on a day.

// Voided, then not started ("pending"), then past its expiry day ("expired"),
// then uses left ("active") or not ("exhausted").
TimesCardStatus StatusOn(const TimesCard& card, TimePoint day, int64_t usedTotal);
// Not before the start and, for a card that expires, not after its expiry day.
bool IsActiveOn(const TimesCard& card, TimePoint day);
// Whether the card may be used for consume item `itemID`.
bool CoversItem(const TimesCard& card, uint64_t itemID);
// Why one more use for `itemID` cannot be made on `day`; the empty reason
// when it can. The void mark is not looked at: readers of live cards never
// hand a voided one.
TimesCardUnusableReason UnusableReason(const TimesCard& card, TimePoint day, uint64_t itemID, int64_t usedTotal,
                                       int64_t usedToday);
// The same for `useCount` uses at once.
TimesCardUnusableReason CheckUse(const TimesCard& card, TimePoint day, uint64_t itemID, int64_t useCount,
                                 int64_t usedTotal, int64_t usedToday);
// Uses left, never below 0.
int64_t Remaining(const TimesCard& card, int64_t usedTotal);

struct TimesCardDaysLeft {
    int64_t Days = 0;
    bool Permanent = false;
    bool operator==(const TimesCardDaysLeft&) const = default;
};
// Days left counted from `day` (from the start for a card not yet started),
// the expiry day included; a permanent card has no count.
TimesCardDaysLeft RemainingDays(const TimesCard& card, TimePoint day);

// Names and descriptions.

// "<prefix> #<id>", "计次卡 #<id>" without a prefix.
std::string TimesCardName(std::string_view prefix, uint64_t cardID);
// The card's name, or the default name of its id when it has none.
std::string DisplayName(const TimesCard& card);
// "自定义45天" for a custom card, the tier's label otherwise.
std::string DurationText(const TimesCard& card);
// "洗车卡 #12 · 10次·1个月卡 2025-03-15~2025-04-15": the snapshot stored on
// the card's trades and bills (the dates only for a card that expires).
// Never longer than kCardDescMaxChars characters: a long name is cut.
std::string Describe(const TimesCard& card);
inline constexpr size_t kCardDescMaxChars = 255;

struct TimesCardDescParts {
    std::string Name;
    std::string Detail;
    bool operator==(const TimesCardDescParts&) const = default;
};
// Whether `text` starts with a use count: ASCII digits followed by "次·".
bool isTimesCardDescDetail(std::string_view text);
// A stored description split into the card name and the detail after its
// last " · ", when what follows is a use count; otherwise no name and the
// whole (trimmed) text as the detail. A name holding " · " itself stays whole.
TimesCardDescParts SplitTimesCardDesc(std::string_view description);
// The name a stored description gives, else the default name of `cardID`,
// else (card id 0) the empty text.
std::string TimesCardNameFromDesc(uint64_t cardID, std::string_view description);
// The name and detail shown for a card's stored description.
TimesCardDescParts timesCardDisplayParts(uint64_t cardID, std::string_view description);

}  // namespace tellam::model
