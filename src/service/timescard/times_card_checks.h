#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/enums.h"
#include "repository/catalogue/consume_item_repository.h"

// The two checks that opening a card and saving a card template share.
namespace tellam::service {

inline const Error ErrTimesCardDurationInvalid = Error::New("计次卡有效期不合法");
inline const Error ErrTimesCardCustomDaysRange = Error::New("自定义天数必须在 1 - 3650 天之间");
inline const Error ErrTimesCardTotalTimes = Error::New("总次数必须大于 0");
inline const Error ErrTimesCardDailyLimit = Error::New("每日次数不能为负数");
inline const Error ErrTimesCardAmount = Error::New("开卡金额必须大于 0");

// The first thing wrong with a card's settings, in this order: a tier that is
// none of the ten, custom days outside 1 to 3650 for a custom card, no uses, a
// negative daily limit, no price. A daily limit above the total is allowed.
[[nodiscard]] Status validateTimesCardConfig(const model::TimesCardDuration& duration, int64_t customDays,
                                             int64_t totalTimes, int64_t dailyLimit, int64_t amount);

// A consume item as it stood when the card was set up.
struct ItemSnapshot {
    uint64_t ConsumeItemID = 0;
    std::string ItemName;
    bool operator==(const ItemSnapshot&) const = default;
};

// The items `ids` names (0 and repeats dropped, the first occurrence kept),
// read in one query, in that order; each must be a live item ("消费项目不存在")
// and enabled ("所选消费项目已停用，不可用于结账"), the first failure deciding.
// No ids: no read and no items.
[[nodiscard]] Result<std::vector<ItemSnapshot>> resolveItemSnapshots(const repository::ConsumeItemRepository& items,
                                                                     const std::vector<uint64_t>& ids);

}  // namespace tellam::service
