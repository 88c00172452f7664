#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "infra/logger/logger.h"
#include "model/timed_billing.h"
#include "model/timed_service.h"
#include "model/timed_service_template.h"
#include "repository/member/member_repository.h"
#include "repository/timed/timed_service_repository.h"
#include "service/timed/timed_service_records.h"
#include "service/timed/timed_service_template_service.h"

namespace tellam::service {

inline const Error ErrTimedServiceNotFound = Error::New("计时服务不存在或已作废");
inline const Error ErrTimedStateNotAllowed = Error::New("当前状态不允许该操作");
using repository::ErrTimedServiceStateChanged;
inline const Error ErrTimedSettledNoVoid = Error::New("已结算的计时服务不能作废");
inline const Error ErrTimedVoidRemarkRequired = Error::New("请填写作废原因");
using repository::ErrTimedServiceTableNotFound;
using repository::ErrTimedTableBusy;

// The service list's filters, as the screens and the AI connector give them.
using TimedServiceListQuery = repository::TimedServiceQuery;

// What an answer does with a service whose price cannot be told (a long
// service at a high rate): the screens still show it at 0, so that it can
// be voided and one such row does not fail a whole list; the AI connector
// must not read a made-up 0, so its list fails.
enum class Unpriceable { ShowAtZero, Fail };

// The live template with that id, or none; the store of billing templates
// answers it.
using TimedTemplateFinder = std::function<Result<std::optional<model::TimedServiceTemplate>>(uint64_t id)>;

// The rules of timed services between the bound service and the store: what
// a new service needs, what the operator is told when a change finds the
// service in another state, and the current price. It keeps no state; the
// store serialises the changes.
class TimedServiceService {
public:
    struct Deps {
        std::shared_ptr<repository::TimedServiceRepository> repo;
        std::shared_ptr<repository::MemberRepository> members;
        TimedTemplateFinder templates;
        std::shared_ptr<infra::logger::Logger> log;  // null: nothing is logged
    };
    explicit TimedServiceService(Deps deps) : d_(std::move(deps)) {}

    // Every answer is priced at the caller's `now`, which is also its
    // "serverTime".

    // Checks in this order: the member (ErrMemberNotFound), the limit rule
    // (ErrTimedBillingParamsInvalid), the template when one is named, which
    // only lends its name to a service given none (ErrTimedServiceTemplateNotFound);
    // then starts the service with the request's parameters on its table
    // (ErrTimedServiceTableNotFound, ErrTimedTableBusy), opened by `adminID`.
    // Once started it answers the service, read again with its member.
    [[nodiscard]] Result<TimedServiceResponse> Open(const TimedServiceOpenRequest& req, uint64_t adminID,
                                                    model::TimePoint now) const;
    // Newest first, with the member.
    [[nodiscard]] Result<TimedServiceListResponse> List(const TimedServiceListQuery& q, model::TimePoint now,
                                                        Unpriceable unpriceable = Unpriceable::ShowAtZero) const;
    // The same for a page's filters: created from the start day's local
    // midnight up to the end of the end day.
    [[nodiscard]] Result<TimedServiceListResponse> List(const TimedServiceListRequest& req,
                                                        model::TimePoint now) const;
    // With its intervals; ErrTimedServiceNotFound when missing or voided.
    [[nodiscard]] Result<TimedServiceDetailResponse> Get(uint64_t id, model::TimePoint now) const;

    // The service after the change. Asking for the state it is in already
    // answers the service without error; an ended service answers
    // ErrTimedStateNotAllowed, another state ErrTimedServiceStateChanged.
    [[nodiscard]] Result<TimedServiceResponse> Pause(uint64_t id, model::TimePoint now) const;
    [[nodiscard]] Result<TimedServiceResponse> Resume(uint64_t id, model::TimePoint now) const;
    [[nodiscard]] Result<TimedServiceResponse> End(uint64_t id, model::TimePoint now) const;
    // ErrTimedVoidRemarkRequired for a blank remark, ErrTimedSettledNoVoid for
    // a settled service, ErrTimedServiceNotFound, ErrTimedServiceStateChanged.
    [[nodiscard]] Status Void(uint64_t id, std::string_view remark, uint64_t operatorID, model::TimePoint now) const;

    // The member's unsettled services: running, then paused, then ended;
    // without the member.
    [[nodiscard]] Result<TimedServiceSettlementListResponse> ListForSettlement(uint64_t memberID,
                                                                              model::TimePoint now) const;
    [[nodiscard]] Result<std::vector<model::TimedService>> FindSettleableByIDs(
        uint64_t memberID, const std::vector<uint64_t>& ids) const;

    // The price of `s` at `now`; an ended service answers its frozen seconds
    // and amount. The calculation's error when the price is out of range.
    [[nodiscard]] Result<TimedServiceQuote> Quote(const model::TimedService& s, model::TimePoint now) const;

    // The start-up repair of the store.
    [[nodiscard]] Status RecoverAll(model::TimePoint now) const;

private:
    // With Member and Intervals; ErrTimedServiceNotFound when missing or voided.
    [[nodiscard]] Result<model::TimedService> Find(uint64_t id) const;
    // The service after a change that moved `changed` rows towards `target`.
    [[nodiscard]] Result<model::TimedService> AfterTransition(uint64_t id, int64_t changed,
                                                              std::string_view target) const;
    // `s` as it is answered at `now`.
    [[nodiscard]] Result<TimedServiceResponse> Answer(const model::TimedService& s, model::TimePoint now,
                                                      Unpriceable unpriceable = Unpriceable::ShowAtZero) const;
    [[nodiscard]] Result<std::vector<TimedServiceResponse>> Answers(const std::vector<model::TimedService>& rows,
                                                                    model::TimePoint now,
                                                                    Unpriceable unpriceable) const;

    Deps d_;
};

std::shared_ptr<TimedServiceService> NewTimedServiceService(TimedServiceService::Deps deps);

}  // namespace tellam::service
