/*
 * Checks a card's settings and turns item ids into id and name pairs, stopping at the first
 * failure in both. The settings check uses its arguments alone, while the item lookup reads the
 * repository at most once and then works in memory.
 */
#include "service/timescard/times_card_checks.h"

#include <algorithm>
#include <unordered_set>

#include "service/catalogue/consume_item_service.h"

namespace tellam::service {

Status validateTimesCardConfig(const model::TimesCardDuration& duration, int64_t customDays, int64_t totalTimes,
                               int64_t dailyLimit, int64_t amount) {
    if (!duration.Valid()) return Fail(ErrTimesCardDurationInvalid);
    // Both ends are inclusive. For other tiers customDays is ignored, so a permanent card with -4
    // passes.
    if (duration == model::TimesCardDuration::kCustom && (customDays < 1 || customDays > 3650))
        return Fail(ErrTimesCardCustomDaysRange);
    if (totalTimes <= 0) return Fail(ErrTimesCardTotalTimes);
    if (dailyLimit < 0) return Fail(ErrTimesCardDailyLimit);
    if (amount <= 0) return Fail(ErrTimesCardAmount);
    return Ok();
}

Result<std::vector<ItemSnapshot>> resolveItemSnapshots(const repository::ConsumeItemRepository& items,
                                                       const std::vector<uint64_t>& ids) {
    std::vector<uint64_t> kept;
    std::unordered_set<uint64_t> seen;
    for (uint64_t id : ids) {
        // insert reports false for an id already seen, so {5, 0, 5, 3} becomes {5, 3}.
        if (id != 0 && seen.insert(id).second) kept.push_back(id);
    }
    if (kept.empty()) return std::vector<ItemSnapshot>{};
    const auto found = TL_TRY(items.FindByIDs(kept));
    std::vector<ItemSnapshot> out;
    out.reserve(kept.size());
    // Walks the ids, not the rows found: this fixes the order of the result and exposes an id that
    // has no row.
    for (uint64_t id : kept) {
        auto it = std::find_if(found.begin(), found.end(), [&](const model::ConsumeItem& i) { return i.ID == id; });
        if (it == found.end()) return Fail(ErrConsumeItemNotFound);
        if (!it->Enabled) return Fail(ErrConsumeItemDisabled);
        out.push_back({it->ID, it->Name});
    }
    return out;
}

}  // namespace tellam::service
