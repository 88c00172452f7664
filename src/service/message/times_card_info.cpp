/*
 * Reads the card first and its usage second, and returns at the first failure with the figures
 * found until then. A card that cannot be read leaves both absent, a failed usage read only
 * UsesLeft.
 */
#include "service/message/times_card_info.h"

#include <algorithm>

#include "model/dates.h"

namespace tellam::service {

TimesCardInfo timesCardInfo(const TimesCardSource& source, uint64_t cardID, const base::Clock& clock,
                            const infra::logger::Logger& log) {
    TimesCardInfo info;
    if (cardID == 0) return info;
    // An empty function becomes an error result and so takes the same warning path as a failed
    // read.
    auto card = source.GetByID ? source.GetByID(cardID) : Result<model::TimesCard>(Fail(ErrNoTimesCardSource));
    if (!card) {
        log.Warn("结账消息：读取计次卡失败，{剩余次数}{剩余天数} 留空", {{"cardId", cardID}, {"error", card.error()}});
        return info;
    }
    // Set before the usage is read, so that a failure there keeps it.
    info.DaysLeft = model::RemainingDays(*card, model::Today(clock));

    auto used = source.UsedTotals ? source.UsedTotals({cardID})
                                  : Result<std::map<uint64_t, int64_t>>(Fail(ErrNoTimesCardSource));
    if (!used) {
        log.Warn("结账消息：读取计次卡用量失败，{剩余次数} 留空", {{"cardId", cardID}, {"error", used.error()}});
        return info;
    }
    auto entry = used->find(cardID);
    if (entry == used->end()) {
        // The checkout that asks has used the card, so a missing entry means
        // the count is wrong, not that nothing was used.
        log.Warn("结账消息：计次卡用量缺少本卡记录，{剩余次数} 留空", {{"cardId", cardID}});
        return info;
    }
    // 10 uses with 3 used leave 7; with 11 used the -1 becomes 0.
    info.UsesLeft = std::max<int64_t>(0, card->TotalTimes - entry->second);
    return info;
}

}  // namespace tellam::service
