#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"
#include "controller/events.h"
#include "controller/guard.h"
#include "controller/request_errors.h"
#include "controller/timed/timed_events.h"
#include "controller/timed/timed_service_records.h"
#include "controller/window/window_opener.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/timed/timed_service_service.h"

namespace tellam::controller {

inline const Error ErrTimedServiceIDRequired = Error::New("计时服务ID不能为空");

inline constexpr std::string_view kTimedServiceOpenMemberSelect = "timed-service-open-member-select";

struct TimedServiceDeps {
    std::shared_ptr<service::TimedServiceService> services;
    std::shared_ptr<const Guard> guard;
    std::shared_ptr<const infra::validator::Validator> validator;
    std::shared_ptr<Events> events;
    std::shared_ptr<WindowOpener> windows;
};

// The bound service "TimedService": the service list and the till's list of
// a member's unsettled services, one service with its intervals, the state
// changes and the start and detail windows. Every login may use them. Each
// call prices its services at one moment, taken once from the clock and cut
// to whole milliseconds (what MySQL keeps), so that both engines count the
// same seconds; that moment is the answer's "serverTime".
class TimedServiceController {
public:
    // `clock` must outlive the controller.
    TimedServiceController(TimedServiceDeps deps, const base::Clock& clock) : d_(std::move(deps)), clock_(clock) {}

    [[nodiscard]] Result<service::TimedServiceListResponse> List(service::TimedServiceListRequest req) const;
    [[nodiscard]] Result<service::TimedServiceSettlementListResponse> ListForSettlement(uint64_t memberID) const;
    [[nodiscard]] Result<service::TimedServiceDetailResponse> Get(uint64_t id) const;
    [[nodiscard]] Result<service::TimedServiceResponse> Open(const service::TimedServiceOpenRequest& req) const;
    [[nodiscard]] Result<service::TimedServiceResponse> Pause(uint64_t id) const;
    [[nodiscard]] Result<service::TimedServiceResponse> Resume(uint64_t id) const;
    [[nodiscard]] Result<service::TimedServiceResponse> End(uint64_t id) const;
    [[nodiscard]] Status Void(const TimedServiceVoidRequest& req) const;
    [[nodiscard]] Status OpenWindow() const;
    [[nodiscard]] Status OpenWindowWithMember(uint64_t memberID) const;
    [[nodiscard]] Status OpenDetailWindow(uint64_t id) const;

    // The openers behind the bound ones, also for the member row menu (the
    // start window, not forced forward) and the AI connector (a detail
    // window brought to the front). Member id 0 opens the start window
    // without a member.
    [[nodiscard]] Status openWindow(uint64_t memberID, Present present) const;
    [[nodiscard]] Status openDetailWindow(uint64_t id, Present present) const;

private:
    using Change =
        Result<service::TimedServiceResponse> (service::TimedServiceService::*)(uint64_t, model::TimePoint) const;

    // The moment of this call, in whole milliseconds.
    model::TimePoint Now() const;
    [[nodiscard]] Result<service::TimedServiceResponse> Transition(uint64_t id, Change change) const;
    void Emit(std::string_view name) const;

    TimedServiceDeps d_;
    const base::Clock& clock_;
};

std::shared_ptr<TimedServiceController> NewTimedService(TimedServiceDeps deps, const base::Clock& clock);

platform::shell::BoundService BindTimedService(std::shared_ptr<TimedServiceController> c);

// The window request of the one start window (member id 0: none chosen).
WindowRequest TimedServiceOpenWindow(uint64_t memberID, bool present);
// The window request of one service's detail window.
WindowRequest TimedServiceDetailWindow(uint64_t id, bool present);

}  // namespace tellam::controller
