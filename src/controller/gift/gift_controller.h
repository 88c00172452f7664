#pragma once

#include <cstdint>
#include <memory>

#include "base/error.h"
#include "controller/guard.h"
#include "platform/shell/bound_service.h"
#include "service/gift/gift_grant_service.h"
#include "service/gift/gift_records.h"

namespace tellam::controller {

// The bound service "Gift": the gift uses a member can spend at the till.
// Any logged-in operator may read them.
class GiftController {
public:
    GiftController(std::shared_ptr<service::GiftGrantService> gifts, std::shared_ptr<const Guard> guard)
        : gifts_(std::move(gifts)), guard_(std::move(guard)) {}

    [[nodiscard]] Result<service::GiftAvailableResponse> Available(uint64_t memberID) const;

private:
    std::shared_ptr<service::GiftGrantService> gifts_;
    std::shared_ptr<const Guard> guard_;
};

std::shared_ptr<GiftController> NewGiftController(std::shared_ptr<service::GiftGrantService> gifts,
                                                  std::shared_ptr<const Guard> guard);

platform::shell::BoundService BindGift(std::shared_ptr<GiftController> c);

}  // namespace tellam::controller
