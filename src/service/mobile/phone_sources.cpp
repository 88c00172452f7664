/*
 * Connects the phone's interfaces to the real desktop services. Each adapter holds a shared
 * pointer to one service and forwards arguments, results and errors unchanged, so rules such as
 * masking or filtering belong in PhoneService and not here. The factory functions at the end are
 * the only way to obtain an adapter, as the classes are local to this file and callers see just
 * the interface.
 */
#include "service/mobile/phone_sources.h"

namespace tellam::service {

namespace {

// Shares ownership of the service, which therefore lives at least as long as the adapter. The
// other adapters follow the same pattern.
class DashboardSource final : public MobileDashboardService {
public:
    explicit DashboardSource(std::shared_ptr<DashboardService> s) : s_(std::move(s)) {}
    // Uses s_ without a check, so the service given must not be null.
    Result<DashboardSummaryResponse> Summary(model::TimePoint now) const override { return s_->Summary(now); }

private:
    std::shared_ptr<DashboardService> s_;
};

class StoreSource final : public MobileStoreService {
public:
    explicit StoreSource(std::shared_ptr<StoreService> s) : s_(std::move(s)) {}
    Result<model::Store> Get() const override { return s_->Get(); }

private:
    std::shared_ptr<StoreService> s_;
};

class MembersSource final : public MobileMemberService {
public:
    explicit MembersSource(std::shared_ptr<MemberService> s) : s_(std::move(s)) {}
    // The names differ here: the phone's GetByID is answered by the service's Info.
    Result<MemberInfoResponse> GetByID(uint64_t id) const override { return s_->Info(id); }
    Result<MemberListResponse> List(const MemberListQuery& q) const override { return s_->List(q); }

private:
    std::shared_ptr<MemberService> s_;
};

class RechargesSource final : public MobileRechargeService {
public:
    explicit RechargesSource(std::shared_ptr<RechargeService> s) : s_(std::move(s)) {}
    // Const covers the adapter's pointer and not the service behind it, so this const method can
    // still call one that changes data.
    Result<RechargeCreateResult> Create(const RechargeCreateRequest& req,
                                                 uint64_t operatorID) const override {
        return s_->Create(req, operatorID);
    }

private:
    std::shared_ptr<RechargeService> s_;
};

class PacksSource final : public MobileRechargePackService {
public:
    explicit PacksSource(std::shared_ptr<RechargePackService> s) : s_(std::move(s)) {}
    // The query is passed on untouched; dropping disabled packs is left to PhoneService.
    Result<RechargePackListResponse> List(const RechargePackListQuery& q) const override {
        return s_->List(q);
    }

private:
    std::shared_ptr<RechargePackService> s_;
};

class ItemsSource final : public MobileConsumeItemService {
public:
    explicit ItemsSource(std::shared_ptr<ConsumeItemService> s) : s_(std::move(s)) {}
    Result<ConsumeItemListResponse> List(const ConsumeItemListQuery& q) const override {
        return s_->List(q);
    }

private:
    std::shared_ptr<ConsumeItemService> s_;
};

class BillsSource final : public MobileBillService {
public:
    explicit BillsSource(std::shared_ptr<BillService> s) : s_(std::move(s)) {}
    Result<BillPricing> Calculate(const BillCalculateRequest& in) const override {
        return s_->Calculate(in);
    }
    // The operator goes along as a separate argument, since PhoneService receives it apart from
    // the request.
    Result<BillResponse> Checkout(const BillCheckoutRequest& in, uint64_t operatorID) const override {
        return s_->Checkout(in, operatorID);
    }

private:
    std::shared_ptr<BillService> s_;
};

}  // namespace

// The pointer is moved through to the adapter, which avoids extra reference counting.
std::shared_ptr<MobileDashboardService> AdaptDashboardService(std::shared_ptr<DashboardService> s) {
    return std::make_shared<DashboardSource>(std::move(s));
}
// For a service that is absent, leave the field in PhoneSources null instead of calling this with
// null. The adapter returned is itself never null, so it would pass PhoneService's null check and
// the call would then go through an empty pointer.
std::shared_ptr<MobileStoreService> AdaptStoreService(std::shared_ptr<StoreService> s) {
    return std::make_shared<StoreSource>(std::move(s));
}
std::shared_ptr<MobileMemberService> AdaptMemberService(std::shared_ptr<MemberService> s) {
    return std::make_shared<MembersSource>(std::move(s));
}
std::shared_ptr<MobileRechargeService> AdaptRechargeService(std::shared_ptr<RechargeService> s) {
    return std::make_shared<RechargesSource>(std::move(s));
}
std::shared_ptr<MobileRechargePackService> AdaptRechargePackService(std::shared_ptr<RechargePackService> s) {
    return std::make_shared<PacksSource>(std::move(s));
}
std::shared_ptr<MobileConsumeItemService> AdaptConsumeItemService(std::shared_ptr<ConsumeItemService> s) {
    return std::make_shared<ItemsSource>(std::move(s));
}
// As with the store, an absent bill service is expressed by a null field, which is what leads
// PhoneService to ErrNoBillSource.
std::shared_ptr<MobileBillService> AdaptBillService(std::shared_ptr<BillService> s) {
    return std::make_shared<BillsSource>(std::move(s));
}

}  // namespace tellam::service
