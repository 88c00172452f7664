#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "infra/logger/logger.h"
#include "model/times_card.h"
#include "model/times_card_rules.h"

namespace tellam::service {

// Where the count-card texts and receipts read a card: the live card by id,
// and the uses so far of each card that has any. Either left empty means no
// card can be read, and the figures stay blank.
struct TimesCardSource {
    std::function<Result<model::TimesCard>(uint64_t cardID)> GetByID;
    std::function<Result<std::map<uint64_t, int64_t>>(const std::vector<uint64_t>& cardIDs)> UsedTotals;
};

// Reported (in the log only) while no card source is wired.
inline const Error ErrNoTimesCardSource = Error::New("计次卡服务尚未接入");

// What is left on a card after a checkout with it; each figure is absent
// when it could not be read.
struct TimesCardInfo {
    std::optional<int64_t> UsesLeft;  // never below 0
    std::optional<model::TimesCardDaysLeft> DaysLeft;
};

// The figures of card `cardID` as of today. Card id 0 has none and says
// nothing; a card or usage that cannot be read leaves its figure absent with
// a warning. Called after the checkout was stored, so its own uses count.
TimesCardInfo timesCardInfo(const TimesCardSource& source, uint64_t cardID, const base::Clock& clock,
                            const infra::logger::Logger& log);

}  // namespace tellam::service
