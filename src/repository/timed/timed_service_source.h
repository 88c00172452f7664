#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/error.h"
#include "model/enums.h"
#include "model/timed_billing.h"
#include "model/timed_service.h"

namespace tellam::repository {

// The billing of a timed service and the parameters it froze when it was
// started (model/timed_billing.h).
using TimedBillingResult = model::TimedBillingResult;
using TimedBillingParams = model::TimedBillingParams;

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

class TimedServiceRepository;

// The source over the timed-services store: the settleable services come
// from `repo`, the billing is ComputeTimedBilling of the model.
std::shared_ptr<TimedServiceSource> NewTimedServiceSource(std::shared_ptr<const TimedServiceRepository> repo);

// What a build without the timed-services area answers: no service can be
// settled, so a cart naming one is refused as not settleable, and there is
// nothing to bill.
std::shared_ptr<TimedServiceSource> NewAbsentTimedServiceSource();

inline const Error ErrTimedServicesAbsent = Error::New("计时服务功能尚未开放");

}  // namespace tellam::repository
