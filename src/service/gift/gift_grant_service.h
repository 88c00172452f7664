#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "infra/config/config.h"
#include "model/gift_grant.h"
#include "repository/catalogue/consume_item_repository.h"
#include "repository/gift/gift_grant_repository.h"
#include "service/gift/gift_records.h"
#include "service/member/member_service.h"

namespace tellam::service {

inline const Error ErrGiftFeatureOff = Error::New("赠送服务项目功能未启用");
inline const Error ErrGiftTooManyLines = Error::New("单笔充值赠送项目数量超出上限");
inline const Error ErrGiftTimesRange = Error::New("赠送次数必须为 1 到 999");
inline const Error ErrGiftExpireBeforeToday = Error::New("赠送到期日不能早于今天");
inline const Error ErrGiftItemNotFound = Error::New("赠送项目不存在");
inline const Error ErrGiftItemDisabled = Error::New("赠送项目已停用");
inline const Error ErrRechargeGiftDateInvalid = Error::New("赠送到期日格式不正确");

inline constexpr size_t kGiftLinesMax = 50;
inline constexpr int64_t kGiftTimesMax = 999;

// The gift grants a member may spend, and the grants a recharge gives. The
// switch `pos.giftItemEnabled` is read at every call, never kept.
class GiftGrantService {
public:
    // `clock` decides "today" and must outlive the service.
    GiftGrantService(std::shared_ptr<repository::GiftGrantRepository> grants,
                     std::shared_ptr<repository::ConsumeItemRepository> items,
                     std::shared_ptr<infra::config::Config> config, const base::Clock& clock)
        : grants_(std::move(grants)), items_(std::move(items)), config_(std::move(config)), clock_(clock) {}

    // The member's usable grants, first expiry first out; none with the
    // switch off or for a walk-in customer (member id 0).
    [[nodiscard]] Result<std::vector<model::GiftGrant>> AvailableForMember(uint64_t memberID) const;
    // The same, as the pages read it.
    [[nodiscard]] Result<GiftAvailableResponse> Available(uint64_t memberID) const;
    // Every grant of the recharge; none for id 0.
    [[nodiscard]] Result<std::vector<model::GiftGrant>> ListByRechargeID(uint64_t rechargeID) const;

    // The grants a recharge's gift lines give, checked before the recharge
    // transaction: one per item and expiry date, in the order of their first
    // lines, each of 1 to 999 uses, at most 999 uses of one item in all. A
    // date that does not read as a day fails all the lines. The first rule
    // that fails decides the message; no lines give no grants.
    [[nodiscard]] Result<std::vector<repository::GiftGrantCreateInput>> resolveRechargeGifts(
        uint64_t memberID, const std::vector<GiftItemInput>& lines) const;

private:
    bool Enabled() const;

    std::shared_ptr<repository::GiftGrantRepository> grants_;
    std::shared_ptr<repository::ConsumeItemRepository> items_;
    std::shared_ptr<infra::config::Config> config_;
    const base::Clock& clock_;
};

std::shared_ptr<GiftGrantService> NewGiftGrantService(std::shared_ptr<repository::GiftGrantRepository> grants,
                                                      std::shared_ptr<repository::ConsumeItemRepository> items,
                                                      std::shared_ptr<infra::config::Config> config,
                                                      const base::Clock& clock);

}  // namespace tellam::service
