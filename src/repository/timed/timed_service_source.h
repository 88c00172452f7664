#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/error.h"
#include "model/enums.h"
#include "model/timed_service.h"

namespace tellam::repository {

// The billing of a timed service worked out from its effective seconds.
struct TimedBillingResult {
    int64_t TotalSeconds = 0;
    int64_t InitialSeconds = 0;
    int64_t ExcessSeconds = 0;
    int64_t BillableUnits = 0;
    int64_t InitialAmount = 0;
    int64_t OvertimeAmount = 0;
    int64_t TotalAmount = 0;
};

// The billing parameters a service froze when it was started.
struct TimedBillingParams {
    int64_t InitialMinutes = 0;
    int64_t InitialFee = 0;
    int64_t UnitMinutes = 0;
    int64_t OvertimePrice = 0;
    model::TimedBillingRule BillingRule;

    static TimedBillingParams Of(const model::TimedService& s) {
        return {s.InitialMinutes, s.InitialFee, s.UnitMinutes, s.OvertimePrice, s.BillingRule};
    }
};

// What the checkout needs of the timed services: the services of a member
// that can be settled now, and the billing calculation that a frozen amount
// is checked against. The timed-services area implements it over its own
// repository and billing rules.
class TimedServiceSource {
public:
    virtual ~TimedServiceSource() = default;

    // The member's live services among `ids` that are "ended" and
    // "unsettled", in database order. Member id 0 or no ids: none, without
    // asking the database.
    [[nodiscard]] virtual Result<std::vector<model::TimedService>> FindSettleableByIDs(
        uint64_t memberID, const std::vector<uint64_t>& ids) const = 0;

    // Deterministic: the same seconds and parameters always give the same
    // figures. Fails for negative seconds, invalid parameters or an amount
    // out of range.
    [[nodiscard]] virtual Result<TimedBillingResult> ComputeTimedBilling(int64_t effectiveSeconds,
                                                                         const TimedBillingParams& params) const = 0;
};

// What a build without the timed-services area answers: no service can be
// settled, so a cart naming one is refused as not settleable, and there is
// nothing to bill.
std::shared_ptr<TimedServiceSource> NewAbsentTimedServiceSource();

inline const Error ErrTimedServicesAbsent = Error::New("计时服务功能尚未开放");

}  // namespace tellam::repository
