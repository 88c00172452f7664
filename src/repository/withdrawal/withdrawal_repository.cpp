/*
 * Stores withdrawals and reads them back together with the member and operator they name. List and
 * FindByID select the bare rows first and then pass them through LoadRelations. CreateWithBalance
 * does its work in one transaction: lock the member, lower the balance, insert the withdrawal,
 * then insert the trade that points at it. That order matters, since the comparison needs the
 * locked balance and the trade needs the id of the inserted withdrawal.
 */
#include "repository/withdrawal/withdrawal_repository.h"

#include <set>

#include "model/member.h"
#include "model/record_store.h"
#include "model/trade.h"
#include "platform/sql/errors.h"
#include "repository/bill/bill_repository.h"
#include "repository/list_query.h"
#include "repository/trade/trade_ledger.h"

namespace tellam::repository {

using model::Withdrawal;
using platform::sql::TimePoint;
using platform::sql::Tx;

Result<WithdrawalPage> WithdrawalRepository::List(const WithdrawalQuery& q) const {
    Conditions c;
    if (q.MemberID != 0) c.Add("`member_id` = ?", {q.MemberID});
    TL_CHECK(AddDayRange(c, "created_at", q.StartDate, q.EndDate));
    // The subquery sees live members only, so a deleted member's withdrawals appear in the
    // unfiltered list but in no keyword search.
    if (!q.Keyword.empty()) {
        const std::string p = "%" + q.Keyword + "%";
        c.Add("`member_id` IN (SELECT `id` FROM `members` WHERE `deleted_at` = 0 AND (`nickname` LIKE ? OR "
              "`phone` LIKE ?))",
              {p, p});
    }

    WithdrawalPage page;
    // Counted with the filter arguments alone, so Total covers the rows of all pages: six matches
    // read as page 2 with 4 to a page give Total 6 and two rows.
    page.Total = TL_TRY(model::Count<Withdrawal>(*db_, c.Text(), c.args));
    page.Rows = TL_TRY(model::Select<Withdrawal>(*db_, c.Text(), PageArgs(c, q.Page, q.PageSize),
                                                 std::string(kNewestFirst) + " LIMIT ? OFFSET ?"));
    TL_CHECK(LoadRelations(page.Rows));
    return page;
}

Result<Withdrawal> WithdrawalRepository::FindByID(uint64_t id) const {
    auto rows = TL_TRY(model::Select<Withdrawal>(*db_, "`id` = ?", {id}));
    if (rows.empty()) return Fail(platform::sql::ErrRecordNotFound);
    TL_CHECK(LoadRelations(rows));
    return std::move(rows.front());
}

Result<Withdrawal> WithdrawalRepository::CreateWithBalance(const WithdrawalCreateTx& in) const {
    Withdrawal w;
    TL_CHECK(db_->WithTx([&](Tx& tx) -> Status {
        // The balance is compared under the row lock, never before it, so a
        // checkout or another withdrawal of the same member waits here.
        const model::Member member = TL_TRY(model::LockByID<model::Member>(tx, in.MemberID));
        if (member.Balance < in.DeductAmt) return Fail(ErrInsufficientBalance);
        // Only DeductAmt moves the balance; CashAmt is just recorded. 50000 less 30000 leaves
        // 20000, and a deduction equal to the balance leaves 0.
        const int64_t after = member.Balance - in.DeductAmt;
        const TimePoint now = clock_.Now();
        TL_CHECK(model::UpdateColumns<model::Member>(tx, in.MemberID, {{"balance", after}}, now));

        w.MemberID = in.MemberID;
        w.DeductAmt = in.DeductAmt;
        w.CashAmt = in.CashAmt;
        w.PayChannel = in.PayChannel;
        w.PreBalance = member.Balance;
        w.PostBalance = after;
        w.Remark = in.Remark;
        w.AdminID = in.AdminID;
        w.CreatedAt = now;
        TL_CHECK(model::Insert(tx, w, now));

        // A withdrawal pays nobody a commission: the trade stands alone.
        model::Trade trade;
        trade.Type = model::TradeAction(model::TradeAction::kWithdrawal);
        trade.MemberID = in.MemberID;
        trade.BalanceDelta = -in.DeductAmt;
        trade.CashDelta = -in.CashAmt;
        trade.PayChannel = in.PayChannel;
        trade.PreBalance = member.Balance;
        trade.PostBalance = after;
        trade.WithdrawalID = w.ID;
        trade.AdminID = in.AdminID;
        return createTrade(tx, now, trade);
    }));
    // This row has not been through LoadRelations, so Member and Admin are still empty in it;
    // FindByID returns them filled.
    return w;
}

Status WithdrawalRepository::LoadRelations(std::vector<Withdrawal>& rows) const {
    if (rows.empty()) return Ok();
    // The set drops repeated ids, so ten withdrawals of one member ask for that member once.
    auto memberIDs = IdsOf(rows, [](const Withdrawal& w, std::set<uint64_t>& s) { s.insert(w.MemberID); });
    auto adminIDs = IdsOf(rows, [](const Withdrawal& w, std::set<uint64_t>& s) { s.insert(w.AdminID); });
    auto members = TL_TRY(LiveByID<model::Member>(*db_, memberIDs));
    auto admins = TL_TRY(LiveByID<model::Admin>(*db_, adminIDs));
    for (auto& w : rows) {
        if (auto it = members.find(w.MemberID); it != members.end()) w.Member = it->second;
        if (auto it = admins.find(w.AdminID); it != admins.end()) w.Admin = it->second;
    }
    return Ok();
}

std::shared_ptr<WithdrawalRepository> NewWithdrawalRepository(std::shared_ptr<platform::sql::DB> db,
                                                              const base::Clock& clock) {
    return std::make_shared<WithdrawalRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
