/*
 * Puts two answers behind one interface: one forwards lookups to the repository and calculations
 * to the model, the other finds no service and fails every calculation. Both classes are hidden in
 * the unnamed namespace, so callers get them only through the two factories.
 */
#include "repository/timed/timed_service_source.h"

#include "model/timed_billing.h"
#include "repository/timed/timed_service_repository.h"

namespace tellam::repository {

namespace {

class AbsentTimedServiceSource final : public TimedServiceSource {
public:
    Result<std::vector<model::TimedService>> FindSettleableByIDs(uint64_t,
                                                                 const std::vector<uint64_t>&) const override {
        // An empty list is a success: a caller finds its ids missing and meets no error.
        return std::vector<model::TimedService>();
    }
    Result<TimedBillingResult> ComputeTimedBilling(int64_t, const TimedBillingParams&) const override {
        return Fail(ErrTimedServicesAbsent);
    }
};

class StoredTimedServiceSource final : public TimedServiceSource {
public:
    explicit StoredTimedServiceSource(std::shared_ptr<const TimedServiceRepository> repo) : repo_(std::move(repo)) {}

    Result<std::vector<model::TimedService>> FindSettleableByIDs(uint64_t memberID,
                                                                 const std::vector<uint64_t>& ids) const override {
        return repo_->FindSettleableByIDs(memberID, ids);
    }
    Result<TimedBillingResult> ComputeTimedBilling(int64_t effectiveSeconds,
                                                   const TimedBillingParams& params) const override {
        // The qualifier is needed, as the bare name would find this method and call it without
        // end.
        return model::ComputeTimedBilling(effectiveSeconds, params);
    }

private:
    // Shared ownership keeps the repository alive for as long as the source.
    std::shared_ptr<const TimedServiceRepository> repo_;
};

}  // namespace

std::shared_ptr<TimedServiceSource> NewTimedServiceSource(std::shared_ptr<const TimedServiceRepository> repo) {
    return std::make_shared<StoredTimedServiceSource>(std::move(repo));
}

std::shared_ptr<TimedServiceSource> NewAbsentTimedServiceSource() {
    return std::make_shared<AbsentTimedServiceSource>();
}

}  // namespace tellam::repository
