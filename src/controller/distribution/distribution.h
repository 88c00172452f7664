#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "controller/distribution/distribution_records.h"
#include "platform/shell/bound_service.h"
#include "infra/distribution/distribution_manager.h"

namespace tellam::controller {

// The bound service "Distribution". Its one method needs no login: the About
// page is reachable from the login window too.
class DistributionController {
public:
    explicit DistributionController(std::shared_ptr<infra::distribution::DistributionManager> identity);

    Result<DistributionInfoResponse> Get() const;

private:
    std::shared_ptr<infra::distribution::DistributionManager> identity_;
};

std::shared_ptr<DistributionController> NewDistribution(std::shared_ptr<infra::distribution::DistributionManager> identity);

// The bound service "Distribution": every method above by its own name.
platform::shell::BoundService BindDistribution(std::shared_ptr<DistributionController> d);

}  // namespace tellam::controller
