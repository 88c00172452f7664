/*
 * Puts the login, the checks and the change event around the points service. A call first needs a
 * session, then has its request tidied and validated, and only then reaches the service; TL_TRY
 * and TL_CHECK return the first failure at once. BindPoints offers the three methods to the pages
 * by name.
 */
#include "controller/points/points_controller.h"

#include "base/text.h"
#include "controller/binding.h"

namespace tellam::controller {

namespace {

constexpr const char* kPointsChanged = "points-changed";

}  // namespace

PointsController::PointsController(std::shared_ptr<service::PointsService> points, std::shared_ptr<Guard> guard,
                                   std::shared_ptr<const infra::validator::Validator> validator,
                                   std::shared_ptr<Events> events)
    : points_(std::move(points)), guard_(std::move(guard)), validator_(std::move(validator)), events_(std::move(events)) {}

void PointsController::Changed() const {
    // Without an events object the change still stands and nothing is announced.
    if (events_) events_->Emit(kPointsChanged, true);
}

Result<PointListResponse> PointsController::List(PointListRequest req) const {
    TL_TRY(guard_->RequireLogin());
    // Defaults go in before the check, so a request without paging is checked as page 1 with 10
    // rows.
    if (req.Page == 0) req.Page = 1;
    if (req.PageSize == 0) req.PageSize = 10;
    TL_CHECK(validator_->Validate(req));
    return points_->List(req);
}

Result<PointAddResponse> PointsController::Add(PointAddRequest req) const {
    auto session = TL_TRY(guard_->RequireLogin());
    // Trimmed first, so a reason of blanks counts as missing and the length limit applies to the
    // text that is kept.
    req.Reason = base::TrimSpace(req.Reason);
    TL_CHECK(validator_->Validate(req));
    // The operator is taken from the session, not from the request. A failure returns here, before
    // the event.
    auto r = TL_TRY(points_->Add(req, session.AdminID));
    Changed();
    return r;
}

Result<PointDeductResponse> PointsController::Deduct(PointDeductRequest req) const {
    auto session = TL_TRY(guard_->RequireLogin());
    req.Reason = base::TrimSpace(req.Reason);
    TL_CHECK(validator_->Validate(req));
    auto r = TL_TRY(points_->Deduct(req, session.AdminID));
    Changed();
    return r;
}

std::shared_ptr<PointsController> NewPointsController(std::shared_ptr<service::PointsService> points,
                                                      std::shared_ptr<Guard> guard,
                                                      std::shared_ptr<const infra::validator::Validator> validator,
                                                      std::shared_ptr<Events> events) {
    return std::make_shared<PointsController>(std::move(points), std::move(guard), std::move(validator),
                                              std::move(events));
}

// The strings are the names callers use, as in Call("Points", "List", ...).
platform::shell::BoundService BindPoints(std::shared_ptr<PointsController> c) {
    platform::shell::BoundService s("Points");
    BindMethod(s, "List", c, &PointsController::List);
    BindMethod(s, "Add", c, &PointsController::Add);
    BindMethod(s, "Deduct", c, &PointsController::Deduct);
    return s;
}

}  // namespace tellam::controller
