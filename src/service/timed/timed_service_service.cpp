/*
 * Applies the rules for starting, changing, listing and pricing timed services on top of the
 * repository. Pause, resume and end share one path: the repository tries the change and reports
 * how many rows moved, and AfterTransition turns that count into the fresh service or an error.
 * Quote computes the price for the caller's moment, and Answer makes a response of it and decides
 * what a failed calculation means. Answers does the same for a list.
 */
#include "service/timed/timed_service_service.h"

#include <chrono>

#include "base/text.h"
#include "model/dates.h"
#include "service/member/member_service.h"

namespace tellam::service {

using model::TimedService;
using model::TimePoint;
using ServiceStatus = model::TimedServiceStatus;

Result<TimedServiceResponse> TimedServiceService::Open(const TimedServiceOpenRequest& req, uint64_t adminID,
                                                       TimePoint now) const {
    auto member = TL_TRY(d_.members->FindByID(req.MemberID));
    // A failed query has already returned through TL_TRY; an empty result means the query worked
    // and found no such member.
    if (!member) return Fail(ErrMemberNotFound);
    TL_CHECK(model::validateTimedBillingParams(
        {req.InitialMinutes, req.InitialFee, req.UnitMinutes, req.OvertimePrice, req.BillingRule}));

    // Trimmed first, so that a name of nothing but spaces counts as empty and takes the template's
    // name. With no template either, the empty name is stored.
    std::string name = base::TrimSpace(req.ServiceName);
    if (req.TemplateID != 0) {
        // The template only names the service: the form's parameters are
        // what the operator saw and agreed to, and they are what is stored.
        auto tpl = TL_TRY(d_.templates(req.TemplateID));
        if (!tpl) return Fail(ErrTimedServiceTemplateNotFound);
        if (name.empty()) name = tpl->Name;
    }

    TimedService s;
    s.MemberID = req.MemberID;
    s.TemplateID = req.TemplateID;
    s.ServiceName = std::move(name);
    s.InitialMinutes = req.InitialMinutes;
    s.InitialFee = req.InitialFee;
    s.UnitMinutes = req.UnitMinutes;
    s.OvertimePrice = req.OvertimePrice;
    s.BillingRule = req.BillingRule;
    s.TableID = req.TableID;
    s.AdminID = adminID;
    // The new row's ID has to be in `s` after this call, since the read and the log line below use
    // it.
    TL_CHECK(d_.repo->CreateWithInterval(s, now));

    auto again = Find(s.ID);
    if (!again) {
        // The service runs: answering a failure would invite a second start.
        if (d_.log) d_.log->Warn("计时服务已开始，重读失败", {{"id", s.ID}, {"error", again.error().LogText()}});
        // `s` was put together above without a Member, so this answer can lack the member's name
        // and phone.
        return Answer(s, now);
    }
    return Answer(*again, now);
}

Result<TimedServiceListResponse> TimedServiceService::List(const TimedServiceListQuery& q, TimePoint now,
                                                           Unpriceable unpriceable) const {
    auto page = TL_TRY(d_.repo->List(q));
    auto list = TL_TRY(Answers(page.Rows, now, unpriceable));
    return TimedServiceListResponse{page.Total, now, std::move(list)};
}

Result<TimedServiceListResponse> TimedServiceService::List(const TimedServiceListRequest& req, TimePoint now) const {
    TimedServiceListQuery q;
    // Copies only the filter part that the request and the query share. The two day texts are not
    // in it and become StartAt and EndAt below; an empty one sets no bound.
    static_cast<repository::TimedServiceFilter&>(q) = req;
    if (!req.StartDate.empty()) q.StartAt = TL_TRY(model::ParseDate(req.StartDate));
    // For an end day of the 10th, 36 hours lead to noon on the 11th, or to 11:00 or 13:00 when the
    // clock shifts by an hour, and normalizing gives the midnight that starts the 11th.
    if (!req.EndDate.empty()) {
        // The midnight after the end day: 36 hours on lands inside the next
        // day whatever a clock change does to the length of this one.
        q.EndAt = model::NormalizeDate(TL_TRY(model::ParseDate(req.EndDate)) + std::chrono::hours(36));
    }
    return List(q, now);
}

Result<TimedServiceDetailResponse> TimedServiceService::Get(uint64_t id, TimePoint now) const {
    const TimedService s = TL_TRY(Find(id));
    TimedServiceDetailResponse out;
    out.ServerTime = now;
    // The service and its intervals are measured at the same `now`, so a running interval and the
    // total agree on when they were read.
    out.Service = TL_TRY(Answer(s, now));
    out.Intervals.reserve(s.Intervals.size());
    for (const auto& in : s.Intervals) out.Intervals.push_back(TimedServiceIntervalResponse::Of(in, now));
    return out;
}

Result<TimedService> TimedServiceService::Find(uint64_t id) const {
    auto s = TL_TRY(d_.repo->FindByID(id));
    if (!s) return Fail(ErrTimedServiceNotFound);
    return std::move(*s);
}

Result<TimedServiceResponse> TimedServiceService::Pause(uint64_t id, TimePoint now) const {
    auto changed = TL_TRY(d_.repo->Pause(id, now));
    return Answer(TL_TRY(AfterTransition(id, changed, ServiceStatus::kPaused)), now);
}

Result<TimedServiceResponse> TimedServiceService::Resume(uint64_t id, TimePoint now) const {
    auto changed = TL_TRY(d_.repo->Resume(id, now));
    return Answer(TL_TRY(AfterTransition(id, changed, ServiceStatus::kRunning)), now);
}

Result<TimedServiceResponse> TimedServiceService::End(uint64_t id, TimePoint now) const {
    auto changed = TL_TRY(d_.repo->End(id, now));
    return Answer(TL_TRY(AfterTransition(id, changed, ServiceStatus::kEnded)), now);
}

Result<TimedService> TimedServiceService::AfterTransition(uint64_t id, int64_t changed,
                                                          std::string_view target) const {
    // The change is tried first and the state read only afterwards. A check made beforehand could
    // be out of date by the time of the change, if another operator acted in between.
    if (changed > 0) return Find(id);
    // Nothing changed: tell the operator why, from the state as it is now.
    auto s = TL_TRY(d_.repo->FindByID(id));
    if (!s) return Fail(ErrTimedServiceNotFound);
    // This test has to come before the one for ended: ending an ended service changes no row and
    // should answer that service, not ErrTimedStateNotAllowed. Pausing an ended one passes this
    // line and is refused by the next.
    if (s->Status == target) return std::move(*s);  // made already; asking twice is harmless
    if (s->Status == ServiceStatus::kEnded) return Fail(ErrTimedStateNotAllowed);
    return Fail(ErrTimedServiceStateChanged);
}

Status TimedServiceService::Void(uint64_t id, std::string_view remark, uint64_t operatorID, TimePoint now) const {
    std::string reason = base::TrimSpace(remark);
    if (reason.empty()) return Fail(ErrTimedVoidRemarkRequired);
    auto changed = TL_TRY(d_.repo->Void(id, reason, operatorID, now));
    if (changed > 0) return Ok();
    // Unlike the other changes, a repeated void is not answered as done: a voided service is no
    // longer found, so the second call gets ErrTimedServiceNotFound.
    auto s = TL_TRY(d_.repo->FindByID(id));
    if (!s) return Fail(ErrTimedServiceNotFound);
    if (s->SettleStatus == model::TimedSettleStatus::kSettled) return Fail(ErrTimedSettledNoVoid);
    return Fail(ErrTimedServiceStateChanged);
}

Result<TimedServiceSettlementListResponse> TimedServiceService::ListForSettlement(uint64_t memberID,
                                                                                 TimePoint now) const {
    auto rows = TL_TRY(d_.repo->ListUnsettledByMember(memberID));
    // One service that cannot be priced is shown at 0 and does not hide the member's others.
    auto list = TL_TRY(Answers(rows, now, Unpriceable::ShowAtZero));
    return TimedServiceSettlementListResponse{now, std::move(list)};
}

Result<std::vector<TimedService>> TimedServiceService::FindSettleableByIDs(uint64_t memberID,
                                                                         const std::vector<uint64_t>& ids) const {
    return d_.repo->FindSettleableByIDs(memberID, ids);
}

Result<TimedServiceQuote> TimedServiceService::Quote(const TimedService& s, TimePoint now) const {
    TimedServiceQuote q;
    q.ServiceID = s.ID;
    q.ServerTime = now;
    q.EffectiveSeconds = s.EffectiveSeconds(now);
    q.Billing = TL_TRY(model::ComputeTimedBilling(q.EffectiveSeconds, s.BillingParams()));
    q.Final = s.Status == ServiceStatus::kEnded;
    // Only the seconds and the total are replaced. The initial amount, the overtime amount and the
    // billable units still come from the calculation above, which is why it runs for ended
    // services too.
    if (q.Final) {
        // The amount frozen at the end wins over any recomputation.
        q.EffectiveSeconds = s.FinalSeconds;
        q.Billing.TotalSeconds = s.FinalSeconds;
        q.Billing.TotalAmount = s.FinalAmount;
    }
    return q;
}

Result<TimedServiceResponse> TimedServiceService::Answer(const TimedService& s, TimePoint now,
                                                         Unpriceable unpriceable) const {
    auto quote = Quote(s, now);
    if (quote) return TimedServiceResponse::Of(s, *quote);
    // Fail hands the calculation's error to the caller unlogged; ShowAtZero logs it and goes on,
    // so in that mode this method always answers.
    if (unpriceable == Unpriceable::Fail) return Fail(quote.error());
    if (d_.log) d_.log->Warn("计时服务计价失败", {{"id", s.ID}, {"error", quote.error().LogText()}});
    return TimedServiceResponse::Unpriced(s, now);
}

Result<std::vector<TimedServiceResponse>> TimedServiceService::Answers(const std::vector<TimedService>& rows,
                                                                       TimePoint now,
                                                                       Unpriceable unpriceable) const {
    std::vector<TimedServiceResponse> out;
    out.reserve(rows.size());
    // The first error ends the whole list, which can happen only with Unpriceable::Fail.
    for (const auto& s : rows) out.push_back(TL_TRY(Answer(s, now, unpriceable)));
    return out;
}

Status TimedServiceService::RecoverAll(TimePoint now) const { return d_.repo->RecoverAll(now); }

// The repository and the member store are used without a null check, and so is the template finder
// once a request names a template; only the log may be left out.
std::shared_ptr<TimedServiceService> NewTimedServiceService(TimedServiceService::Deps deps) {
    return std::make_shared<TimedServiceService>(std::move(deps));
}

}  // namespace tellam::service
