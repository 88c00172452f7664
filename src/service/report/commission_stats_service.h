#pragma once

#include <memory>

#include "base/error.h"
#include "model/dates.h"
#include "repository/staff/employee_repository.h"
#include "repository/trade/commission_stats_repository.h"
#include "service/report/commission_stats_records.h"

namespace tellam::service {

inline const Error ErrCommissionEmployeeIDRequired = Error::New("员工ID不能为空");
// The employee rows do not add up to the net total: stored commission data
// breaks the commission rules (for instance a set commission on a trade
// nobody is attributed to). Shown instead of totals that contradict each other.
inline const Error ErrCommissionTotalsMismatch = Error::New("提成汇总与员工明细合计不一致");

// The three views of the commission statistics: the summary of a range, the
// trades still waiting for a commission, and one employee's detail. Reads
// only; "now" is the caller's local time.
class CommissionStatsService {
public:
    CommissionStatsService(std::shared_ptr<repository::CommissionStatsRepository> commissions,
                           std::shared_ptr<repository::EmployeeRepository> employees)
        : commissions_(std::move(commissions)), employees_(std::move(employees)) {}

    [[nodiscard]] Result<CommissionStatsSummary> Summary(const CommissionStatsRequest& q, model::TimePoint now) const;
    [[nodiscard]] Result<CommissionPendingPage> PendingPage(const CommissionPendingPageRequest& q,
                                                            model::TimePoint now) const;
    [[nodiscard]] Result<CommissionEmployeeDetail> EmployeeDetail(const CommissionEmployeeDetailRequest& q,
                                                                  model::TimePoint now) const;
    // The first 500 trades of the range at once.
    [[nodiscard]] Result<CommissionEmployeeDetail> EmployeeDetailAll(const CommissionEmployeeRangeFields& q,
                                                                     model::TimePoint now) const;

private:
    [[nodiscard]] Result<CommissionEmployeeDetail> Detail(const CommissionEmployeeRangeFields& q, int64_t page,
                                                          int64_t pageSize, model::TimePoint now) const;

    std::shared_ptr<repository::CommissionStatsRepository> commissions_;
    std::shared_ptr<repository::EmployeeRepository> employees_;
};

std::shared_ptr<CommissionStatsService> NewCommissionStatsService(
    std::shared_ptr<repository::CommissionStatsRepository> commissions,
    std::shared_ptr<repository::EmployeeRepository> employees);

// The member as the commission lists name it: "散客" for a walk-in, else the
// nickname when it holds more than white space, else the phone.
std::string CommissionMemberName(uint64_t memberID, const std::string& nickname, const std::string& phone);

}  // namespace tellam::service
