#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "infra/validator/schema.h"
#include "model/enums.h"
#include "model/withdrawal.h"
#include "platform/sql/db.h"
#include "repository/report_records.h"

namespace tellam::repository {

// What one withdrawal transaction writes; the channel is already
// normalised ("cash" whenever nothing is paid out).
struct WithdrawalCreateTx {
    uint64_t MemberID = 0;
    int64_t DeductAmt = 0;  // fen taken from the balance
    int64_t CashAmt = 0;    // fen paid back through the channel
    model::PayChannel PayChannel;
    std::string Remark;
    uint64_t AdminID = 0;
};

// The filters of the withdrawal list, as the pages send them; every field
// left empty or 0 is no filter. Page and PageSize are at least 1 when the
// list reads them (a page's 0 is made the first page of ten before). The
// dates are local "YYYY-MM-DD" days, both end days included.
struct WithdrawalQuery {
    int64_t Page = 1;
    int64_t PageSize = 10;
    uint64_t MemberID = 0;
    std::string Keyword;
    std::string StartDate;
    std::string EndDate;

    static constexpr auto Schema() {
        using R = WithdrawalQuery;
        namespace v = infra::validator;
        return v::Record<R>(
            "WithdrawalListRequest", v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
            v::Field("MemberID", &R::MemberID, "memberId", "omitempty,min=1", "会员"),
            v::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "搜索关键词"),
            v::Field("StartDate", &R::StartDate, "startDate", "omitempty,datetime=YYYY-MM-DD", "起始日期"),
            v::Field("EndDate", &R::EndDate, "endDate", "omitempty,datetime=YYYY-MM-DD", "结束日期"));
    }
};

struct WithdrawalPage {
    std::vector<model::Withdrawal> Rows;
    int64_t Total = 0;
};

// Withdrawals: the list, one by id, and the transaction that takes money
// out of a member's balance and writes its "withdrawal" trade.
class WithdrawalRepository {
public:
    // `clock` stamps the rows the transaction writes and must outlive the repository.
    WithdrawalRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
        : db_(std::move(db)), clock_(clock) {}

    // Newest first, with member and operator. The keyword goes into its
    // patterns as typed: % and _ in it are wildcards, as in the other
    // record lists. A date that does not parse fails before anything is read.
    [[nodiscard]] Result<WithdrawalPage> List(const WithdrawalQuery& q) const;
    // The live withdrawal with member and operator; ErrRecordNotFound when
    // there is none.
    [[nodiscard]] Result<model::Withdrawal> FindByID(uint64_t id) const;
    // Live withdrawals with start <= created_at < end, of one member when
    // `memberID` is not 0.
    [[nodiscard]] Result<WithdrawalSumStat> SumBetween(model::TimePoint start, model::TimePoint end,
                                                       uint64_t memberID) const;
    // One transaction that locks the member row first, then writes the
    // balance, the withdrawal and its trade, all stamped with one instant.
    // ErrInsufficientBalance (the checkout's own value) when the locked
    // balance is below the deduction, so a negative balance refuses every
    // withdrawal; ErrRecordNotFound when the member is gone. The withdrawal
    // as written, with its id.
    [[nodiscard]] Result<model::Withdrawal> CreateWithBalance(const WithdrawalCreateTx& in) const;

private:
    // Member and operator of each row, one query per relation; a deleted
    // member or account stays empty.
    [[nodiscard]] Status LoadRelations(std::vector<model::Withdrawal>& rows) const;

    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<WithdrawalRepository> NewWithdrawalRepository(std::shared_ptr<platform::sql::DB> db,
                                                              const base::Clock& clock);

}  // namespace tellam::repository
