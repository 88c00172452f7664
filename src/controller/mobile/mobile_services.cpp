/*
 * Puts narrow phone-side interfaces in front of the shared business services. Each class in the
 * anonymous namespace holds one service by shared_ptr and forwards the calls of its interface to
 * it; each Adapt function wraps a service in its class and hands it out as the interface type.
 * Since the classes cannot be named from outside, the Adapt functions are the way to get one.
 * Arguments and Results pass through unchanged, so an error of a service reaches the caller as the
 * service gave it.
 */
#include "controller/mobile/mobile_services.h"

namespace tellam::controller {

namespace {

class Dashboard final : public MobileDashboardService {
public:
    // The service must not be null: the forwarding calls dereference it without a check.
    explicit Dashboard(std::shared_ptr<service::DashboardService> s) : s_(std::move(s)) {}
    // The caller supplies `now`; the adapter reads no clock.
    Result<service::DashboardSummaryResponse> Summary(model::TimePoint now) const override { return s_->Summary(now); }

private:
    // Shared ownership keeps the service alive for as long as the adapter is.
    std::shared_ptr<service::DashboardService> s_;
};

class Store final : public MobileStoreService {
public:
    explicit Store(std::shared_ptr<service::StoreService> s) : s_(std::move(s)) {}
    Result<model::Store> Get() const override { return s_->Get(); }

private:
    std::shared_ptr<service::StoreService> s_;
};

class Members final : public MobileMemberService {
public:
    explicit Members(std::shared_ptr<service::MemberService> s) : s_(std::move(s)) {}
    // The one call here whose name differs from the service's: it answers what Info answers.
    Result<service::MemberInfoResponse> GetByID(uint64_t id) const override { return s_->Info(id); }
    Result<service::MemberListResponse> List(const service::MemberListQuery& q) const override { return s_->List(q); }

private:
    std::shared_ptr<service::MemberService> s_;
};

class Recharges final : public MobileRechargeService {
public:
    explicit Recharges(std::shared_ptr<service::RechargeService> s) : s_(std::move(s)) {}
    // Const covers the adapter alone. A shared_ptr does not pass const on to what it points at, so
    // a call that books money can still be a const method here.
    Result<service::RechargeCreateResult> Create(const service::RechargeCreateRequest& req,
                                                 uint64_t operatorID) const override {
        return s_->Create(req, operatorID);
    }

private:
    std::shared_ptr<service::RechargeService> s_;
};

class Packs final : public MobileRechargePackService {
public:
    explicit Packs(std::shared_ptr<service::RechargePackService> s) : s_(std::move(s)) {}
    Result<service::RechargePackListResponse> List(const service::RechargePackListQuery& q) const override {
        return s_->List(q);
    }

private:
    std::shared_ptr<service::RechargePackService> s_;
};

class Items final : public MobileConsumeItemService {
public:
    explicit Items(std::shared_ptr<service::ConsumeItemService> s) : s_(std::move(s)) {}
    Result<service::ConsumeItemListResponse> List(const service::ConsumeItemListQuery& q) const override {
        return s_->List(q);
    }

private:
    std::shared_ptr<service::ConsumeItemService> s_;
};

class Bills final : public MobileBillService {
public:
    explicit Bills(std::shared_ptr<service::BillService> s) : s_(std::move(s)) {}
    Result<service::BillPricing> Calculate(const service::BillCalculateRequest& in) const override {
        return s_->Calculate(in);
    }
    // The operator comes beside the request, not inside it, so the caller decides who is recorded
    // as booking.
    Result<service::BillResponse> Checkout(const service::BillCheckoutRequest& in,
                                           uint64_t operatorID) const override {
        return s_->Checkout(in, operatorID);
    }

private:
    std::shared_ptr<service::BillService> s_;
};

}  // namespace

// The shared_ptr converts to the interface type but still destroys the object as the class it was
// made as.
std::shared_ptr<MobileDashboardService> AdaptDashboardService(std::shared_ptr<service::DashboardService> s) {
    return std::make_shared<Dashboard>(std::move(s));
}
std::shared_ptr<MobileStoreService> AdaptStoreService(std::shared_ptr<service::StoreService> s) {
    return std::make_shared<Store>(std::move(s));
}
std::shared_ptr<MobileMemberService> AdaptMemberService(std::shared_ptr<service::MemberService> s) {
    return std::make_shared<Members>(std::move(s));
}
std::shared_ptr<MobileRechargeService> AdaptRechargeService(std::shared_ptr<service::RechargeService> s) {
    return std::make_shared<Recharges>(std::move(s));
}
std::shared_ptr<MobileRechargePackService> AdaptRechargePackService(std::shared_ptr<service::RechargePackService> s) {
    return std::make_shared<Packs>(std::move(s));
}
std::shared_ptr<MobileConsumeItemService> AdaptConsumeItemService(std::shared_ptr<service::ConsumeItemService> s) {
    return std::make_shared<Items>(std::move(s));
}
std::shared_ptr<MobileBillService> AdaptBillService(std::shared_ptr<service::BillService> s) {
    return std::make_shared<Bills>(std::move(s));
}

}  // namespace tellam::controller
