/*
 * Puts the timed services within reach of the pages: it checks the login and the request, passes
 * the work to the service with the moment of the call, and sends an event after a change. Pause,
 * resume and end share one path and differ only in the service method they name. The window
 * openers do not change data; they build a request and hand it to the window pool. Any failed
 * check returns at once, so neither an event nor a window follows a refused call.
 */
#include "controller/timed/timed_service_controller.h"

#include <fmt/format.h>

#include <chrono>

#include "controller/binding.h"

namespace tellam::controller {

using model::TimePoint;

// Rounds down, so a clock at 09:00:00.0004 gives 09:00:00.000 and an instant is never later than
// the clock's own.
TimePoint TimedServiceController::Now() const {
    return std::chrono::floor<std::chrono::milliseconds>(clock_.Now());
}

void TimedServiceController::Emit(std::string_view name) const {
    // Without an events object the change still succeeds and is simply not announced.
    if (d_.events) d_.events->Emit(std::string(name), true);
}

Result<service::TimedServiceListResponse> TimedServiceController::List(service::TimedServiceListRequest req) const {
    // The moment is read before the login check, so the time that check takes does not count
    // towards a price.
    const TimePoint at = Now();
    TL_TRY(d_.guard->RequireLogin());
    // A page size without a page means the first page: size 1 with page 0 becomes page 1. This
    // comes before validation so that the rules see the completed request; with both at 0 it goes
    // on unchanged.
    if (req.Page == 0 && req.PageSize > 0) req.Page = 1;
    TL_CHECK(d_.validator->Validate(req));
    return d_.services->List(req, at);
}

Result<service::TimedServiceSettlementListResponse> TimedServiceController::ListForSettlement(
    uint64_t memberID) const {
    const TimePoint at = Now();
    TL_TRY(d_.guard->RequireLogin());
    if (memberID == 0) return Fail(ErrMemberIDRequired);
    return d_.services->ListForSettlement(memberID, at);
}

Result<service::TimedServiceDetailResponse> TimedServiceController::Get(uint64_t id) const {
    const TimePoint at = Now();
    TL_TRY(d_.guard->RequireLogin());
    if (id == 0) return Fail(ErrTimedServiceIDRequired);
    return d_.services->Get(id, at);
}

Result<service::TimedServiceResponse> TimedServiceController::Open(const service::TimedServiceOpenRequest& req) const {
    const TimePoint at = Now();
    auto session = TL_TRY(d_.guard->RequireLogin());
    TL_CHECK(d_.validator->Validate(req));
    // The operator is taken from the session, not from the request, so a page cannot open a
    // service in another account's name.
    auto opened = TL_TRY(d_.services->Open(req, session.AdminID, at));
    Emit(kTimedServiceSaved);
    return opened;
}

// The common path of the three state changes. `change` is a pointer to the service method to run,
// and whether the change is allowed in the present state is left to that method.
Result<service::TimedServiceResponse> TimedServiceController::Transition(uint64_t id, Change change) const {
    const TimePoint at = Now();
    TL_TRY(d_.guard->RequireLogin());
    if (id == 0) return Fail(ErrTimedServiceIDRequired);
    auto s = TL_TRY(((*d_.services).*change)(id, at));
    // Also when the service was in that state already: a page that asked
    // twice shows what is stored.
    Emit(kTimedServiceChanged);
    return s;
}

Result<service::TimedServiceResponse> TimedServiceController::Pause(uint64_t id) const {
    return Transition(id, &service::TimedServiceService::Pause);
}

Result<service::TimedServiceResponse> TimedServiceController::Resume(uint64_t id) const {
    return Transition(id, &service::TimedServiceService::Resume);
}

Result<service::TimedServiceResponse> TimedServiceController::End(uint64_t id) const {
    return Transition(id, &service::TimedServiceService::End);
}

// Kept apart from Transition because a void also needs a reason and the operator's id, and answers
// with a status alone. A reason of blanks passes the validator here and is refused by the service.
Status TimedServiceController::Void(const TimedServiceVoidRequest& req) const {
    const TimePoint at = Now();
    auto session = TL_TRY(d_.guard->RequireLogin());
    TL_CHECK(d_.validator->Validate(req));
    TL_CHECK(d_.services->Void(req.ID, req.Remark, session.AdminID, at));
    Emit(kTimedServiceChanged);
    return Ok();
}

Status TimedServiceController::OpenWindow() const { return openWindow(0, Present::No); }

Status TimedServiceController::OpenWindowWithMember(uint64_t memberID) const {
    return openWindow(memberID, Present::No);
}

Status TimedServiceController::OpenDetailWindow(uint64_t id) const { return openDetailWindow(id, Present::No); }

// The route serves a newly made window: member 42 gives "/timed-service-open?memberId=42", and
// member 0 gives the bare route.
WindowRequest TimedServiceOpenWindow(uint64_t memberID, bool present) {
    WindowRequest r = PopupRequest("timed-service-open",
                                   memberID == 0 ? "/timed-service-open"
                                                 : fmt::format("/timed-service-open?memberId={}", memberID),
                                   "开始计时服务", {640, 700, 640, 640}, "timed-service-open");
    // One start window: open already, it switches to the member asked for.
    r.SwitchEvent = std::string(kTimedServiceOpenMemberSelect);
    // The member is carried here as well as in the route, because a window that is already open is
    // switched by the event and does not load the route again.
    r.SwitchID = memberID;
    r.Present = present;
    return r;
}

// The id is part of the first argument and of the route, so services 7 and 8 get a window each,
// and there is no switch event to set.
WindowRequest TimedServiceDetailWindow(uint64_t id, bool present) {
    WindowRequest r =
        PopupRequest(fmt::format("timed-service-detail-{}", id), fmt::format("/timed-service-detail/{}", id),
                     fmt::format("计时服务详情 · #{}", id), {680, 720, 680, 560}, "timed-service-detail");
    r.Present = present;
    return r;
}

Status TimedServiceController::openWindow(uint64_t memberID, Present present) const {
    TL_TRY(d_.guard->RequireLogin());
    if (!d_.windows || !d_.windows->AppExists()) return Fail(ErrAppNotReady);
    // A window that could not be made has been logged by the pool; the
    // operator may simply ask again.
    d_.windows->Acquire(TimedServiceOpenWindow(memberID, present == Present::Yes));
    return Ok();
}

Status TimedServiceController::openDetailWindow(uint64_t id, Present present) const {
    TL_TRY(d_.guard->RequireLogin());
    // The checks run from login to id to stored service to application, so a voided service is
    // reported as not found even while no window could be opened.
    if (id == 0) return Fail(ErrTimedServiceIDRequired);
    // A voided service has no detail window.
    TL_TRY(d_.services->Get(id, Now()));
    if (!d_.windows || !d_.windows->AppExists()) return Fail(ErrAppNotReady);
    d_.windows->Acquire(TimedServiceDetailWindow(id, present == Present::Yes));
    return Ok();
}

std::shared_ptr<TimedServiceController> NewTimedService(TimedServiceDeps deps, const base::Clock& clock) {
    return std::make_shared<TimedServiceController>(std::move(deps), clock);
}

// The names are the ones the pages call by. The two lower-case openers are left out, so a page
// cannot ask for a window to be forced forward.
platform::shell::BoundService BindTimedService(std::shared_ptr<TimedServiceController> c) {
    platform::shell::BoundService s("TimedService");
    BindMethod(s, "List", c, &TimedServiceController::List);
    BindMethod(s, "ListForSettlement", c, &TimedServiceController::ListForSettlement);
    BindMethod(s, "Get", c, &TimedServiceController::Get);
    BindMethod(s, "Open", c, &TimedServiceController::Open);
    BindMethod(s, "Pause", c, &TimedServiceController::Pause);
    BindMethod(s, "Resume", c, &TimedServiceController::Resume);
    BindMethod(s, "End", c, &TimedServiceController::End);
    BindMethod(s, "Void", c, &TimedServiceController::Void);
    BindMethod(s, "OpenWindow", c, &TimedServiceController::OpenWindow);
    BindMethod(s, "OpenWindowWithMember", c, &TimedServiceController::OpenWindowWithMember);
    BindMethod(s, "OpenDetailWindow", c, &TimedServiceController::OpenDetailWindow);
    return s;
}

}  // namespace tellam::controller
