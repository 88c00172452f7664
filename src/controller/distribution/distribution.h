#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "controller/distribution/distribution_records.h"
#include "platform/shell/bound_service.h"
#include "service/distribution/distribution_service.h"

namespace tellam::controller {

// The bound service "Distribution". Its one method needs no login: the About
// page is reachable from the login window too.
class DistributionController {
public:
    explicit DistributionController(std::shared_ptr<const service::DistributionService> identity);

    Result<DistributionInfoResponse> Get() const;

private:
    std::shared_ptr<const service::DistributionService> identity_;
};

std::shared_ptr<DistributionController> NewDistribution(std::shared_ptr<const service::DistributionService> identity);

// The bound service "Distribution": every method above by its own name.
platform::shell::BoundService BindDistribution(std::shared_ptr<DistributionController> d);

}  // namespace tellam::controller
