#include "repository/timed/timed_service_source.h"

namespace tellam::repository {

namespace {

class AbsentTimedServiceSource final : public TimedServiceSource {
public:
    Result<std::vector<model::TimedService>> FindSettleableByIDs(uint64_t,
                                                                 const std::vector<uint64_t>&) const override {
        return std::vector<model::TimedService>();
    }
    Result<TimedBillingResult> ComputeTimedBilling(int64_t, const TimedBillingParams&) const override {
        return Fail(ErrTimedServicesAbsent);
    }
};

}  // namespace

std::shared_ptr<TimedServiceSource> NewAbsentTimedServiceSource() {
    return std::make_shared<AbsentTimedServiceSource>();
}

}  // namespace tellam::repository
