#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "controller/distribution/distribution_records.h"
#include "platform/shell/bound_service.h"
#include "infra/distribution/manager.h"

namespace tellam::controller {

// The bound service "Distribution". Its one method needs no login: the About
// page is reachable from the login window too.
class Distribution {
public:
    explicit Distribution(std::shared_ptr<infra::distribution::Manager> identity);

    Result<DistributionInfoResponse> Get() const;

private:
    std::shared_ptr<infra::distribution::Manager> identity_;
};

std::shared_ptr<Distribution> NewDistribution(std::shared_ptr<infra::distribution::Manager> identity);

// The bound service "Distribution": every method above by its own name.
platform::shell::BoundService BindDistribution(std::shared_ptr<Distribution> d);

}  // namespace tellam::controller
