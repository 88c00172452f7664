/*
 * Declares the read-only report on stored value, which has a summary and a page of members as its
 * two views. Both take the current time from the caller, so the service holds no clock and its
 * range checks can be tested with a fixed day.
 */
#pragma once

#include <memory>

#include "base/error.h"
#include "repository/member/member_repository.h"
#include "repository/trade/trade_repository.h"
#include "service/report/stats_range.h"
#include "service/report/stats_records.h"

namespace tellam::service {

// How the members' stored value moved over the chosen days.
class BalanceStatsService {
public:
    BalanceStatsService(std::shared_ptr<repository::TradeRepository> trades,
                        std::shared_ptr<repository::MemberRepository> members)
        : trades_(std::move(trades)), members_(std::move(members)) {}

    // Fails if the range is refused or any of its reads fails; no partly filled summary is
    // returned.
    [[nodiscard]] Result<BalanceStatsSummaryResponse> Summary(const BalanceStatsRequest& q,
                                                              model::TimePoint now) const;
    // Page numbers below 1 are read as 1, and the page size is kept between 1 and 100.
    [[nodiscard]] Result<BalanceStatsMemberPageResponse> MemberPage(const BalanceStatsMemberPageRequest& q,
                                                                    model::TimePoint now) const;

private:
    // Shared ownership keeps both repositories alive as long as the service, including while
    // Summary reads members_ on a second thread.
    std::shared_ptr<repository::TradeRepository> trades_;
    std::shared_ptr<repository::MemberRepository> members_;
};

std::shared_ptr<BalanceStatsService> NewBalanceStatsService(std::shared_ptr<repository::TradeRepository> trades,
                                                            std::shared_ptr<repository::MemberRepository> members);

}  // namespace tellam::service
