#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "model/bill.h"
#include "model/pending_order.h"
#include "platform/sql/db.h"

namespace tellam::repository {

// Filters of the bill list; a zero value means no filter.
struct BillQuery {
    int64_t Page = 1;
    int64_t PageSize = 10;
    uint64_t MemberID = 0;
    std::string Status;
    std::string PayChannel;
    std::string Keyword;
    std::string StartDate;  // "YYYY-MM-DD", the first day included
    std::string EndDate;    // "YYYY-MM-DD", the last day included
    uint64_t TimesCardID = 0;
    bool CardPaidOnly = false;  // only bills paid with a count card
};

// A transition of a held order found it no longer pending (or missing).
inline const Error ErrPendingOrderGone = Error::New("挂单不存在或已结账/已取消");

struct BillPage {
    std::vector<model::Bill> Rows;
    int64_t Total = 0;
};

// The read side of `bills` and `bill_items`. Deleted bills are never seen.
// Every bill it returns carries its relations (member, operator, cancelling
// operator, lines), each loaded with one query for the whole set of bills,
// so a page costs the same number of statements whatever its size.
class BillRepository {
public:
    // `clock` stamps the held orders' writes and must outlive the repository.
    explicit BillRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock = base::SystemClock())
        : db_(std::move(db)), clock_(clock) {}

    // The page under the filters, newest first, with the total count. The
    // keyword goes into its patterns as typed: % and _ in it are wildcards,
    // as in the other list filters. A date that does not parse fails before
    // anything is read.
    [[nodiscard]] Result<BillPage> List(const BillQuery& q) const;

    [[nodiscard]] Result<std::optional<model::Bill>> FindByID(uint64_t id) const;

    // The member's newest bills in status "normal" or "refund" with their
    // lines, at most `limit`: what the habit order learns from (a cancelled
    // bill is no habit; a refunded one was still chosen). Member id 0 or a
    // limit below 1 gives no bills without asking the database.
    [[nodiscard]] Result<std::vector<model::Bill>> ListRecentValidByMember(uint64_t memberID,
                                                                           int64_t limit) const;

    // The number of bills in status "normal" per member, in one grouped
    // query; members without any are absent.
    [[nodiscard]] Result<std::map<uint64_t, int64_t>> CountNormalByMemberIDs(
        const std::vector<uint64_t>& memberIDs) const;

    // Held orders. Every transition names "pending" as the state it leaves,
    // so of two tills racing for one order only the first wins.

    // Inserts the order as given (setting its id and times).
    [[nodiscard]] Status CreatePendingOrder(model::PendingOrder& order) const;
    // Replaces the content of the pending order `order.ID` (member, mode,
    // amounts, lines, timed services, update time); status and holder stay.
    // ErrPendingOrderGone when it is no longer pending. The decision goes by
    // the order's status read with its row locked, not by a changed-row
    // count: on MySQL a save that writes what the row already holds changes
    // no row and would look like a lost race.
    [[nodiscard]] Status UpdatePendingOrder(model::PendingOrder& order) const;
    // Whatever its status; ErrRecordNotFound when there is none.
    [[nodiscard]] Result<model::PendingOrder> FindPendingOrderByID(uint64_t id) const;
    // The pending orders, the most recently saved first.
    [[nodiscard]] Result<std::vector<model::PendingOrder>> ListPendingOrders() const;
    // ErrPendingOrderGone when it is no longer pending.
    [[nodiscard]] Status CancelPendingOrder(uint64_t id, uint64_t operatorID) const;

private:
    [[nodiscard]] Status LoadRelations(std::vector<model::Bill>& bills) const;
    [[nodiscard]] Status LoadItems(std::vector<model::Bill>& bills) const;

    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<BillRepository> NewBillRepository(std::shared_ptr<platform::sql::DB> db,
                                                  const base::Clock& clock = base::SystemClock());

// Marks the held order completed by `billID` as the last write of a checkout
// transaction; ErrPendingOrderGone when it is no longer pending, which rolls
// the whole checkout back. Held order id 0: nothing to do.
[[nodiscard]] Status completePendingOrderTx(platform::sql::Tx& tx, uint64_t pendingOrderID, uint64_t billID,
                                            platform::sql::TimePoint at);

}  // namespace tellam::repository
