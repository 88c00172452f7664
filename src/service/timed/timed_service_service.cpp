#include "service/timed/timed_service_service.h"

#include "base/text.h"
#include "service/member/member_service.h"

namespace tellam::service {

using model::TimedService;
using model::TimePoint;
using ServiceStatus = model::TimedServiceStatus;

Result<TimedService> TimedServiceService::Open(const TimedServiceOpenInput& in, TimePoint now) const {
    auto member = TL_TRY(members_->FindByID(in.MemberID));
    if (!member) return Fail(ErrMemberNotFound);
    TL_CHECK(model::validateTimedBillingParams(
        {in.InitialMinutes, in.InitialFee, in.UnitMinutes, in.OvertimePrice, in.BillingRule}));

    std::string name = base::TrimSpace(in.ServiceName);
    if (in.TemplateID != 0) {
        // The template only names the service: the form's parameters are
        // what the operator saw and agreed to, and they are what is stored.
        auto tpl = TL_TRY(templates_(in.TemplateID));
        if (!tpl) return Fail(ErrTimedServiceTemplateNotFound);
        if (name.empty()) name = tpl->Name;
    }

    TimedService s;
    s.MemberID = in.MemberID;
    s.TemplateID = in.TemplateID;
    s.ServiceName = std::move(name);
    s.InitialMinutes = in.InitialMinutes;
    s.InitialFee = in.InitialFee;
    s.UnitMinutes = in.UnitMinutes;
    s.OvertimePrice = in.OvertimePrice;
    s.BillingRule = in.BillingRule;
    s.TableID = in.TableID;
    s.AdminID = in.AdminID;
    TL_CHECK(repo_->CreateWithInterval(s, now));
    return s;
}

Result<repository::TimedServicePage> TimedServiceService::List(const TimedServiceListQuery& q) const {
    repository::TimedServiceQuery rq;
    rq.Page = q.Page;
    rq.PageSize = q.PageSize;
    rq.MemberID = q.MemberID;
    rq.TableID = q.TableID;
    rq.Status = q.Status;
    rq.SettleStatus = q.SettleStatus;
    rq.Keyword = q.Keyword;
    rq.StartAt = q.StartAt;
    rq.EndAt = q.EndAt;
    return repo_->List(rq);
}

Result<TimedService> TimedServiceService::GetByID(uint64_t id) const {
    auto s = TL_TRY(repo_->FindByID(id));
    if (!s) return Fail(ErrTimedServiceNotFound);
    return std::move(*s);
}

Result<TimedService> TimedServiceService::Pause(uint64_t id, TimePoint now) const {
    auto changed = TL_TRY(repo_->Pause(id, now));
    return afterTransition(id, changed, ServiceStatus::kPaused);
}

Result<TimedService> TimedServiceService::Resume(uint64_t id, TimePoint now) const {
    auto changed = TL_TRY(repo_->Resume(id, now));
    return afterTransition(id, changed, ServiceStatus::kRunning);
}

Result<TimedService> TimedServiceService::End(uint64_t id, TimePoint now) const {
    auto changed = TL_TRY(repo_->End(id, now));
    return afterTransition(id, changed, ServiceStatus::kEnded);
}

Result<TimedService> TimedServiceService::afterTransition(uint64_t id, int64_t changed,
                                                          std::string_view target) const {
    if (changed > 0) return GetByID(id);
    // Nothing changed: tell the operator why, from the state as it is now.
    auto s = TL_TRY(repo_->FindByID(id));
    if (!s) return Fail(ErrTimedServiceNotFound);
    if (s->Status == target) return std::move(*s);  // made already; asking twice is harmless
    if (s->Status == ServiceStatus::kEnded) return Fail(ErrTimedStateNotAllowed);
    return Fail(ErrTimedServiceStateChanged);
}

Status TimedServiceService::Void(uint64_t id, std::string_view remark, uint64_t operatorID, TimePoint now) const {
    std::string reason = base::TrimSpace(remark);
    if (reason.empty()) return Fail(ErrTimedVoidRemarkRequired);
    auto changed = TL_TRY(repo_->Void(id, reason, operatorID, now));
    if (changed > 0) return Ok();
    auto s = TL_TRY(repo_->FindByID(id));
    if (!s) return Fail(ErrTimedServiceNotFound);
    if (s->SettleStatus == model::TimedSettleStatus::kSettled) return Fail(ErrTimedSettledNoVoid);
    return Fail(ErrTimedServiceStateChanged);
}

Result<std::vector<TimedService>> TimedServiceService::ListForSettlement(uint64_t memberID) const {
    return repo_->ListUnsettledByMember(memberID);
}

Result<std::vector<TimedService>> TimedServiceService::FindSettleableByIDs(uint64_t memberID,
                                                                         const std::vector<uint64_t>& ids) const {
    return repo_->FindSettleableByIDs(memberID, ids);
}

Result<TimedServiceQuote> TimedServiceService::Quote(const TimedService& s, TimePoint now) const {
    TimedServiceQuote q;
    q.ServiceID = s.ID;
    q.ServerTime = now;
    q.EffectiveSeconds = s.EffectiveSeconds(now);
    q.Billing = TL_TRY(model::ComputeTimedBilling(q.EffectiveSeconds, s.BillingParams()));
    q.Final = s.Status == ServiceStatus::kEnded;
    if (q.Final) {
        // The amount frozen at the end wins over any recomputation.
        q.EffectiveSeconds = s.FinalSeconds;
        q.Billing.TotalSeconds = s.FinalSeconds;
        q.Billing.TotalAmount = s.FinalAmount;
    }
    return q;
}

Status TimedServiceService::RecoverAll(TimePoint now) const { return repo_->RecoverAll(now); }

std::shared_ptr<TimedServiceService> NewTimedServiceService(std::shared_ptr<repository::TimedServiceRepository> repo,
                                                            std::shared_ptr<repository::MemberRepository> members,
                                                            TimedTemplateFinder templates) {
    return std::make_shared<TimedServiceService>(std::move(repo), std::move(members), std::move(templates));
}

}  // namespace tellam::service
