#include "repository/timescard/times_card_repository.h"

// Stand-in until the count-card queries land.
namespace tellam::repository {

namespace {
const Error ErrNotYet = Error::New("计次卡功能尚未开放");
}

Result<TimesCardPage> TimesCardRepository::List(const TimesCardQuery&) const { return Fail(ErrNotYet); }
Result<std::vector<model::TimesCard>> TimesCardRepository::ListExpiring(platform::sql::TimePoint,
                                                                        platform::sql::TimePoint) const {
    return Fail(ErrNotYet);
}
Result<std::vector<model::TimesCard>> TimesCardRepository::ListLowRemaining(platform::sql::TimePoint,
                                                                            int64_t) const {
    return Fail(ErrNotYet);
}
Result<model::TimesCard> TimesCardRepository::FindByID(uint64_t) const { return Fail(ErrNotYet); }
Result<std::vector<model::TimesCard>> TimesCardRepository::ListByMember(uint64_t) const { return Fail(ErrNotYet); }
Status TimesCardRepository::CreateWithItems(model::TimesCard&, const std::string&,
                                            const std::vector<TradeEmployeeInput>&,
                                            const std::optional<model::TradeCommission>&) const {
    return Fail(ErrNotYet);
}
Result<int64_t> TimesCardRepository::Void(uint64_t, const std::string&, uint64_t) const { return Fail(ErrNotYet); }

std::shared_ptr<TimesCardRepository> NewTimesCardRepository(std::shared_ptr<platform::sql::DB> db,
                                                            const base::Clock& clock) {
    return std::make_shared<TimesCardRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
