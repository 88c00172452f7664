#pragma once

#include <cstdint>
#include <memory>

#include "base/error.h"
#include "model/admin.h"
#include "model/dates.h"
#include "service/mobile/phone_records.h"
#include "service/mobile/phone_sources.h"

// The phone's answers, built from the desktop's services: the day's
// figures, member search and detail (masked by the reader's right),
// recharge, the catalogue, pricing and checkout. The services' failures
// come back as they are, so that the phone API tells them apart by identity.
namespace tellam::service {

// A phone build without the bill service prices and books nothing.
inline const Error ErrNoBillSource = Error::New("结账服务不可用");

struct PhoneSources {
    std::shared_ptr<MobileDashboardService> dashboard;
    std::shared_ptr<MobileStoreService> stores;        // null: no store name
    std::shared_ptr<MobileMemberService> members;
    std::shared_ptr<MobileRechargeService> recharges;
    std::shared_ptr<MobileRechargePackService> packs;  // null: no packs on offer
    std::shared_ptr<MobileConsumeItemService> items;   // null: no items on offer
    std::shared_ptr<MobileBillService> bills;          // null: ErrNoBillSource
};

class PhoneService {
public:
    explicit PhoneService(PhoneSources sources) : s_(std::move(sources)) {}

    // The dashboard at `now`, the ten newest feed items and the store's name;
    // a store that cannot be read leaves the name empty.
    [[nodiscard]] Result<MobileHomeResponse> Home(model::TimePoint now) const;
    // Contact data is masked unless `reader` may see it.
    [[nodiscard]] Result<MobileMemberListResponse> Members(const MemberListQuery& q,
                                                           const model::Admin& reader) const;
    [[nodiscard]] Result<MobileMemberDetail> MemberDetail(uint64_t id, const model::Admin& reader) const;
    // The packs and items switched on, in catalogue order.
    [[nodiscard]] Result<MobileRechargePacksResponse> RechargePacks() const;
    [[nodiscard]] Result<MobileConsumeItemsResponse> ConsumeItems() const;
    [[nodiscard]] Result<MobileRechargeResponse> Recharge(const RechargeCreateRequest& in, uint64_t operatorID) const;
    [[nodiscard]] Result<MobileBillCalculateResponse> Calculate(const BillCalculateRequest& in) const;
    [[nodiscard]] Result<MobileBillCheckoutResponse> Checkout(const BillCheckoutRequest& in,
                                                              uint64_t operatorID) const;

private:
    PhoneSources s_;
};

}  // namespace tellam::service
