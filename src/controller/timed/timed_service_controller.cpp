#include "controller/timed/timed_service_controller.h"

#include <fmt/format.h>

#include <chrono>

#include "base/time_text.h"
#include "controller/binding.h"
#include "model/dates.h"

namespace tellam::controller {

using model::TimedService;
using model::TimePoint;

namespace {

std::optional<std::string> OptionalTime(const std::optional<TimePoint>& t) {
    if (!t) return std::nullopt;
    return base::FormatTimeText(*t);
}

}  // namespace

TimePoint TimedServiceController::Now() const {
    return std::chrono::floor<std::chrono::milliseconds>(clock_.Now());
}

void TimedServiceController::Emit(std::string_view name) const {
    if (d_.events) d_.events->Emit(std::string(name), true);
}

TimedServiceResponse TimedServiceController::toResponse(const TimedService& s, TimePoint now) const {
    TimedServiceResponse r;
    r.ID = s.ID;
    r.MemberID = s.MemberID;
    if (s.Member.ID != 0) {
        r.MemberName = s.Member.Nickname;
        r.MemberPhone = s.Member.Phone;
    }
    r.TemplateID = s.TemplateID;
    r.ServiceName = s.DisplayName();
    r.TableID = s.TableID;
    r.TableName = s.TableName;
    r.InitialMinutes = s.InitialMinutes;
    r.InitialFee = s.InitialFee;
    r.UnitMinutes = s.UnitMinutes;
    r.OvertimePrice = s.OvertimePrice;
    r.BillingRule = s.BillingRule;
    r.Status = s.Status;
    r.SettleStatus = s.SettleStatus;
    r.BillID = s.BillID;
    r.SettleAmount = s.SettleAmount;
    r.StartedAt = base::FormatTimeText(s.CreatedAt);
    r.EndedAt = OptionalTime(s.EndedAt);
    r.ActiveStartedAt = OptionalTime(s.ActiveStartedAt);
    r.AccumulatedSeconds = s.AccumulatedSeconds;
    r.FinalSeconds = s.FinalSeconds;
    r.FinalAmount = s.FinalAmount;
    r.AdminID = s.AdminID;
    r.VoidRemark = s.VoidRemark;
    r.CreatedAt = base::FormatTimeText(s.CreatedAt);
    r.UpdatedAt = base::FormatTimeText(s.UpdatedAt);

    auto quote = d_.services->Quote(s, now);
    if (!quote) {
        // The seconds are still true; only the price cannot be told.
        r.EffectiveSeconds = s.Status == model::TimedServiceStatus::kEnded ? s.FinalSeconds : s.EffectiveSeconds(now);
        if (d_.log) d_.log->Warn("计时服务计价失败", {{"id", s.ID}, {"error", quote.error().LogText()}});
        return r;
    }
    r.EffectiveSeconds = quote->EffectiveSeconds;
    r.InitialAmount = quote->Billing.InitialAmount;
    r.OvertimeAmount = quote->Billing.OvertimeAmount;
    r.BillableUnits = quote->Billing.BillableUnits;
    r.CurrentAmount = quote->Billing.TotalAmount;
    return r;
}

Result<TimedServiceListResponse> TimedServiceController::List(TimedServiceListRequest req) const {
    const TimePoint at = Now();
    TL_TRY(d_.guard->RequireLogin());
    if (req.Page == 0 && req.PageSize > 0) req.Page = 1;
    TL_CHECK(d_.validator->Validate(req));
    service::TimedServiceListQuery q;
    q.Page = req.Page;
    q.PageSize = req.PageSize;
    q.MemberID = req.MemberID;
    q.TableID = req.TableID;
    q.Status = req.Status.str();
    q.SettleStatus = req.SettleStatus.str();
    q.Keyword = req.Keyword;
    if (!req.StartDate.empty()) q.StartAt = TL_TRY(model::ParseDate(req.StartDate));
    if (!req.EndDate.empty()) {
        // The midnight after the end day: 36 hours on lands inside the next
        // day whatever a clock change does to the length of this one.
        q.EndAt = model::NormalizeDate(TL_TRY(model::ParseDate(req.EndDate)) + std::chrono::hours(36));
    }
    auto page = TL_TRY(d_.services->List(q));
    TimedServiceListResponse out;
    out.Total = page.Total;
    out.ServerTime = base::FormatTimeText(at);
    out.List.reserve(page.Rows.size());
    for (const auto& s : page.Rows) out.List.push_back(toResponse(s, at));
    return out;
}

Result<TimedServiceSettlementListResponse> TimedServiceController::ListForSettlement(uint64_t memberID) const {
    const TimePoint at = Now();
    TL_TRY(d_.guard->RequireLogin());
    if (memberID == 0) return Fail(ErrMemberIDRequired);
    auto services = TL_TRY(d_.services->ListForSettlement(memberID));
    TimedServiceSettlementListResponse out;
    out.ServerTime = base::FormatTimeText(at);
    out.List.reserve(services.size());
    for (const auto& s : services) out.List.push_back(toResponse(s, at));
    return out;
}

Result<TimedServiceDetailResponse> TimedServiceController::Get(uint64_t id) const {
    const TimePoint at = Now();
    TL_TRY(d_.guard->RequireLogin());
    if (id == 0) return Fail(ErrTimedServiceIDRequired);
    auto s = TL_TRY(d_.services->GetByID(id));
    TimedServiceDetailResponse out;
    out.ServerTime = base::FormatTimeText(at);
    out.Service = toResponse(s, at);
    out.Intervals.reserve(s.Intervals.size());
    for (const auto& in : s.Intervals) {
        TimedServiceIntervalResponse r;
        r.StartedAt = base::FormatTimeText(in.StartedAt);
        r.EndedAt = OptionalTime(in.EndedAt);
        r.Seconds = model::IntervalSeconds(in.StartedAt, in.EndedAt.value_or(at));
        out.Intervals.push_back(std::move(r));
    }
    return out;
}

Result<TimedServiceResponse> TimedServiceController::Open(const TimedServiceOpenRequest& req) const {
    const TimePoint at = Now();
    auto session = TL_TRY(d_.guard->RequireLogin());
    TL_CHECK(d_.validator->Validate(req));
    service::TimedServiceOpenInput in;
    in.MemberID = req.MemberID;
    in.TemplateID = req.TemplateID;
    in.ServiceName = req.ServiceName;
    in.InitialMinutes = req.InitialMinutes;
    in.InitialFee = req.InitialFee;
    in.UnitMinutes = req.UnitMinutes;
    in.OvertimePrice = req.OvertimePrice;
    in.BillingRule = req.BillingRule;
    in.TableID = req.TableID;
    in.AdminID = session.AdminID;
    auto opened = TL_TRY(d_.services->Open(in, at));
    Emit(kTimedServiceSaved);
    auto again = d_.services->GetByID(opened.ID);
    if (!again) {
        // The service runs: answering a failure would invite a second start.
        if (d_.log) d_.log->Warn("计时服务已开始，重读失败", {{"id", opened.ID}, {"error", again.error().LogText()}});
        return toResponse(opened, at);
    }
    return toResponse(*again, at);
}

Result<TimedServiceResponse> TimedServiceController::transition(uint64_t id, Change change) const {
    const TimePoint at = Now();
    TL_TRY(d_.guard->RequireLogin());
    if (id == 0) return Fail(ErrTimedServiceIDRequired);
    auto s = TL_TRY(((*d_.services).*change)(id, at));
    // Also when the service was in that state already: a page that asked
    // twice shows what is stored.
    Emit(kTimedServiceChanged);
    return toResponse(s, at);
}

Result<TimedServiceResponse> TimedServiceController::Pause(uint64_t id) const {
    return transition(id, &service::TimedServiceService::Pause);
}

Result<TimedServiceResponse> TimedServiceController::Resume(uint64_t id) const {
    return transition(id, &service::TimedServiceService::Resume);
}

Result<TimedServiceResponse> TimedServiceController::End(uint64_t id) const {
    return transition(id, &service::TimedServiceService::End);
}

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

WindowRequest TimedServiceOpenWindow(uint64_t memberID, bool present) {
    WindowRequest r = PopupRequest("timed-service-open",
                                   memberID == 0 ? "/timed-service-open"
                                                 : fmt::format("/timed-service-open?memberId={}", memberID),
                                   "开始计时服务", {640, 700, 640, 640}, "timed-service-open");
    // One start window: open already, it switches to the member asked for.
    r.SwitchEvent = std::string(kTimedServiceOpenMemberSelect);
    r.SwitchID = memberID;
    r.Present = present;
    return r;
}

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
    if (id == 0) return Fail(ErrTimedServiceIDRequired);
    // A voided service has no detail window.
    TL_TRY(d_.services->GetByID(id));
    if (!d_.windows || !d_.windows->AppExists()) return Fail(ErrAppNotReady);
    d_.windows->Acquire(TimedServiceDetailWindow(id, present == Present::Yes));
    return Ok();
}

std::shared_ptr<TimedServiceController> NewTimedService(TimedServiceDeps deps, const base::Clock& clock) {
    return std::make_shared<TimedServiceController>(std::move(deps), clock);
}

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
