#pragma once

#include <memory>

#include "infra/distribution/distribution_manager.h"
#include "service/distribution/distribution_records.h"

namespace tellam::service {

// The reseller identity as the pages may see it.
class DistributionService {
public:
    // `identity` may be null: a copy without one answers "not bound".
    explicit DistributionService(std::shared_ptr<infra::distribution::DistributionManager> identity)
        : identity_(std::move(identity)) {}

    // The identity bound so far; nothing before the manager's Bind ran.
    DistributionInfoResponse Info() const;

private:
    std::shared_ptr<infra::distribution::DistributionManager> identity_;
};

std::shared_ptr<DistributionService> NewDistributionService(
    std::shared_ptr<infra::distribution::DistributionManager> identity);

}  // namespace tellam::service
