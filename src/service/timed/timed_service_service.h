#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "model/timed_billing.h"
#include "model/timed_service.h"
#include "model/timed_service_template.h"
#include "repository/member/member_repository.h"
#include "repository/timed/timed_service_repository.h"
#include "service/timed/timed_service_template_service.h"

namespace tellam::service {

inline const Error ErrTimedServiceNotFound = Error::New("计时服务不存在或已作废");
inline const Error ErrTimedStateNotAllowed = Error::New("当前状态不允许该操作");
using repository::ErrTimedServiceStateChanged;
inline const Error ErrTimedSettledNoVoid = Error::New("已结算的计时服务不能作废");
inline const Error ErrTimedVoidRemarkRequired = Error::New("请填写作废原因");
using repository::ErrTimedServiceTableNotFound;
using repository::ErrTimedTableBusy;

// What the start form gives for a new service.
struct TimedServiceOpenInput {
    uint64_t MemberID = 0;
    uint64_t TemplateID = 0;  // 0: none
    std::string ServiceName;  // may be empty
    int64_t InitialMinutes = 0;
    int64_t InitialFee = 0;
    int64_t UnitMinutes = 0;
    int64_t OvertimePrice = 0;
    model::TimedBillingRule BillingRule;
    uint64_t TableID = 0;  // 0: no table
    uint64_t AdminID = 0;  // the logged-in operator
};

// The service list's filters, as the screens and the AI connector give them;
// the meanings of repository::TimedServiceQuery.
struct TimedServiceListQuery {
    int64_t Page = 1;
    int64_t PageSize = 0;
    uint64_t MemberID = 0;
    uint64_t TableID = 0;
    std::string Status;
    std::string SettleStatus;
    std::string Keyword;
    std::optional<model::TimePoint> StartAt;
    std::optional<model::TimePoint> EndAt;
};

// The price of one service at a moment.
struct TimedServiceQuote {
    uint64_t ServiceID = 0;
    model::TimePoint ServerTime{};
    int64_t EffectiveSeconds = 0;  // the frozen FinalSeconds once ended
    model::TimedBillingResult Billing;
    bool Final = false;  // ended: the amount is frozen
};

// The live template with that id, or none; the store of billing templates
// answers it.
using TimedTemplateFinder = std::function<Result<std::optional<model::TimedServiceTemplate>>(uint64_t id)>;

// The rules of timed services between the bound service and the store: what
// a new service needs, what the operator is told when a change finds the
// service in another state, and the current price. It keeps no state; the
// store serialises the changes.
class TimedServiceService {
public:
    TimedServiceService(std::shared_ptr<repository::TimedServiceRepository> repo,
                        std::shared_ptr<repository::MemberRepository> members, TimedTemplateFinder templates)
        : repo_(std::move(repo)), members_(std::move(members)), templates_(std::move(templates)) {}

    // Checks in this order: the member (ErrMemberNotFound), the limit rule
    // (ErrTimedBillingParamsInvalid), the template when one is named, which
    // only lends its name to a service given none (ErrTimedServiceTemplateNotFound);
    // then starts the service with the input's parameters on its table
    // (ErrTimedServiceTableNotFound, ErrTimedTableBusy). The record as written.
    [[nodiscard]] Result<model::TimedService> Open(const TimedServiceOpenInput& in, model::TimePoint now) const;
    // With Member.
    [[nodiscard]] Result<repository::TimedServicePage> List(const TimedServiceListQuery& q) const;
    // With Member and Intervals; ErrTimedServiceNotFound when missing or voided.
    [[nodiscard]] Result<model::TimedService> GetByID(uint64_t id) const;

    // The service after the change. Asking for the state it is in already
    // answers the service without error; an ended service answers
    // ErrTimedStateNotAllowed, another state ErrTimedServiceStateChanged.
    [[nodiscard]] Result<model::TimedService> Pause(uint64_t id, model::TimePoint now) const;
    [[nodiscard]] Result<model::TimedService> Resume(uint64_t id, model::TimePoint now) const;
    [[nodiscard]] Result<model::TimedService> End(uint64_t id, model::TimePoint now) const;
    // ErrTimedVoidRemarkRequired for a blank remark, ErrTimedSettledNoVoid for
    // a settled service, ErrTimedServiceNotFound, ErrTimedServiceStateChanged.
    [[nodiscard]] Status Void(uint64_t id, std::string_view remark, uint64_t operatorID, model::TimePoint now) const;

    // The member's unsettled services: running, then paused, then ended.
    [[nodiscard]] Result<std::vector<model::TimedService>> ListForSettlement(uint64_t memberID) const;
    [[nodiscard]] Result<std::vector<model::TimedService>> FindSettleableByIDs(
        uint64_t memberID, const std::vector<uint64_t>& ids) const;

    // The price of `s` at `now`; an ended service answers its frozen seconds
    // and amount. The calculation's error when the price is out of range.
    [[nodiscard]] Result<TimedServiceQuote> Quote(const model::TimedService& s, model::TimePoint now) const;

    // The start-up repair of the store.
    [[nodiscard]] Status RecoverAll(model::TimePoint now) const;

private:
    // The answer to a change that moved `changed` rows towards `target`.
    [[nodiscard]] Result<model::TimedService> afterTransition(uint64_t id, int64_t changed,
                                                              std::string_view target) const;

    std::shared_ptr<repository::TimedServiceRepository> repo_;
    std::shared_ptr<repository::MemberRepository> members_;
    TimedTemplateFinder templates_;
};

std::shared_ptr<TimedServiceService> NewTimedServiceService(std::shared_ptr<repository::TimedServiceRepository> repo,
                                                            std::shared_ptr<repository::MemberRepository> members,
                                                            TimedTemplateFinder templates);

}  // namespace tellam::service
