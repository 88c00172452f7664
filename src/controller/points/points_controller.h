#pragma once

#include <memory>

#include "base/error.h"
#include "controller/events.h"
#include "controller/guard.h"
#include "controller/points/points_records.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/points/points_service.h"

namespace tellam::controller {

// The bound service "Points": the points ledger and manual changes. Every
// method needs a logged-in account, who is recorded as the operator.
class PointsController {
public:
    PointsController(std::shared_ptr<service::PointsService> points, std::shared_ptr<Guard> guard,
                     std::shared_ptr<const infra::validator::Validator> validator, std::shared_ptr<Events> events);

    [[nodiscard]] Result<PointListResponse> List(PointListRequest req) const;
    // Each emits "points-changed" after a change that was written.
    [[nodiscard]] Result<PointAddResponse> Add(PointAddRequest req) const;
    [[nodiscard]] Result<PointDeductResponse> Deduct(PointDeductRequest req) const;

private:
    void Changed() const;

    std::shared_ptr<service::PointsService> points_;
    std::shared_ptr<Guard> guard_;
    std::shared_ptr<const infra::validator::Validator> validator_;
    std::shared_ptr<Events> events_;
};

std::shared_ptr<PointsController> NewPointsController(std::shared_ptr<service::PointsService> points,
                                                      std::shared_ptr<Guard> guard,
                                                      std::shared_ptr<const infra::validator::Validator> validator,
                                                      std::shared_ptr<Events> events);

// The bound service "Points": every method above by its own name.
platform::shell::BoundService BindPoints(std::shared_ptr<PointsController> c);

}  // namespace tellam::controller
