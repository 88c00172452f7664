/*
 * Separates PhoneService from the concrete services by abstract classes that it holds through
 * shared pointers. Every operation returns a Result, so a failure travels as a value and reaches
 * PhoneService, which passes it on or, for the store, drops it. The records are the desktop's own
 * types, hence the service headers; cutting them down for the phone happens in PhoneService.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "base/error.h"
#include "model/dates.h"
#include "model/store.h"
#include "service/bill/bill_service.h"
#include "service/catalogue/consume_item_service.h"
#include "service/member/member_service.h"
#include "service/recharge/recharge_pack_service.h"
#include "service/recharge/recharge_service.h"
#include "service/report/dashboard_service.h"
#include "service/store/store_service.h"

// What the phone's answers need of the desktop's services, one small
// interface each, so that the phone routes can be driven with fakes that
// fail in every way the services can.
namespace tellam::service {

class MobileDashboardService {
public:
    // Virtual so that an implementation can be destroyed through a pointer to its interface; the
    // other interfaces do likewise.
    virtual ~MobileDashboardService() = default;
    [[nodiscard]] virtual Result<DashboardSummaryResponse> Summary(model::TimePoint now) const = 0;
};

class MobileStoreService {
public:
    virtual ~MobileStoreService() = default;
    // A failure here costs the home answer only its store name.
    [[nodiscard]] virtual Result<model::Store> Get() const = 0;
};

class MobileMemberService {
public:
    virtual ~MobileMemberService() = default;
    // The member with its level; ErrMemberNotFound when gone.
    [[nodiscard]] virtual Result<MemberInfoResponse> GetByID(uint64_t id) const = 0;
    // No reader is passed in, so contact data cannot be masked at this level; PhoneService does it
    // on the rows returned.
    [[nodiscard]] virtual Result<MemberListResponse> List(const MemberListQuery& q) const = 0;
};

class MobileRechargeService {
public:
    virtual ~MobileRechargeService() = default;
    // Const although it creates a record, because PhoneService calls it from its own const
    // methods. An implementation that keeps counters or recorded calls needs mutable members or
    // state behind a pointer.
    [[nodiscard]] virtual Result<RechargeCreateResult> Create(const RechargeCreateRequest& req,
                                                                       uint64_t operatorID) const = 0;
};

class MobileRechargePackService {
public:
    virtual ~MobileRechargePackService() = default;
    // PhoneService sends a default query and drops disabled packs itself, so an implementation may
    // return both kinds.
    [[nodiscard]] virtual Result<RechargePackListResponse> List(
        const RechargePackListQuery& q) const = 0;
};

class MobileConsumeItemService {
public:
    virtual ~MobileConsumeItemService() = default;
    // PhoneService asks for enabled items and still checks each one returned.
    [[nodiscard]] virtual Result<ConsumeItemListResponse> List(
        const ConsumeItemListQuery& q) const = 0;
};

class MobileBillService {
public:
    virtual ~MobileBillService() = default;
    [[nodiscard]] virtual Result<BillPricing> Calculate(const BillCalculateRequest& in) const = 0;
    // Unlike Calculate, this takes the operator as well.
    [[nodiscard]] virtual Result<BillResponse> Checkout(const BillCheckoutRequest& in, uint64_t operatorID) const = 0;
};

// The interfaces over the program's own services.
std::shared_ptr<MobileDashboardService> AdaptDashboardService(std::shared_ptr<DashboardService> s);
// Needs a real service: a null argument still yields an adapter that is not null.
std::shared_ptr<MobileStoreService> AdaptStoreService(std::shared_ptr<StoreService> s);
std::shared_ptr<MobileMemberService> AdaptMemberService(std::shared_ptr<MemberService> s);
std::shared_ptr<MobileRechargeService> AdaptRechargeService(std::shared_ptr<RechargeService> s);
std::shared_ptr<MobileRechargePackService> AdaptRechargePackService(std::shared_ptr<RechargePackService> s);
std::shared_ptr<MobileConsumeItemService> AdaptConsumeItemService(std::shared_ptr<ConsumeItemService> s);
std::shared_ptr<MobileBillService> AdaptBillService(std::shared_ptr<BillService> s);

}  // namespace tellam::service
