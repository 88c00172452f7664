#include "service/timescard/times_card_service.h"

// Stand-in until the count-card service lands: every call answers that the
// area is not open yet.
namespace tellam::service {

namespace {
const Error ErrNotYet = Error::New("计次卡功能尚未开放");
}

Result<repository::TimesCardPage> TimesCardService::List(TimesCardListQuery) const { return Fail(ErrNotYet); }
Result<model::TimesCard> TimesCardService::GetByID(uint64_t) const { return Fail(ErrNotYet); }
Result<std::map<uint64_t, TimesCardUsage>> TimesCardService::Usage(const std::vector<uint64_t>&) const {
    return Fail(ErrNotYet);
}
Result<model::TimesCard> TimesCardService::Open(const TimesCardOpenInput&) const { return Fail(ErrNotYet); }
Status TimesCardService::Void(uint64_t, const std::string&, uint64_t) const { return Fail(ErrNotYet); }
Result<std::vector<model::TimesCard>> TimesCardService::ListExpiring(int64_t) const { return Fail(ErrNotYet); }
Result<std::vector<model::TimesCard>> TimesCardService::ListLowRemaining(int64_t) const { return Fail(ErrNotYet); }
Result<std::vector<TimesCardUsability>> TimesCardService::ListForItem(uint64_t, uint64_t) const {
    return Fail(ErrNotYet);
}
Result<TimesCardCheckoutPlan> TimesCardService::BuildCheckoutPlan(uint64_t) const { return Fail(ErrNotYet); }

std::shared_ptr<TimesCardService> NewTimesCardService(TimesCardService::Deps deps, const base::Clock& clock) {
    return std::make_shared<TimesCardService>(std::move(deps), clock);
}

}  // namespace tellam::service
