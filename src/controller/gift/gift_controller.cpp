/*
 * Answers a page's question for a member's gifts: the login is checked first, then the gift
 * service gives the answer, and a failure of either is returned as it is.
 */
#include "controller/gift/gift_controller.h"

#include "controller/binding.h"

namespace tellam::controller {

Result<service::GiftAvailableResponse> GiftController::Available(uint64_t memberID) const {
    // TL_TRY returns the guard's failure at once, so without a login the gift service is not
    // asked.
    TL_TRY(guard_->RequireLogin());
    return gifts_->Available(memberID);
}

std::shared_ptr<GiftController> NewGiftController(std::shared_ptr<service::GiftGrantService> gifts,
                                                  std::shared_ptr<const Guard> guard) {
    return std::make_shared<GiftController>(std::move(gifts), std::move(guard));
}

platform::shell::BoundService BindGift(std::shared_ptr<GiftController> c) {
    platform::shell::BoundService s("Gift");
    BindMethod(s, "Available", c, &GiftController::Available);
    return s;
}

}  // namespace tellam::controller
