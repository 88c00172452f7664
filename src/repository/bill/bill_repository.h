#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "model/bill.h"
#include "model/gift_allocation.h"
#include "model/pending_order.h"
#include "model/trade_commission.h"
#include "platform/sql/db.h"
#include "repository/record_errors.h"
#include "repository/report_records.h"
#include "repository/trade/trade_ledger.h"

namespace tellam::repository {

class Conditions;

// Filters of the bill list; a zero value means no filter.
struct BillQuery {
    int64_t Page = 1;
    int64_t PageSize = 10;
    uint64_t MemberID = 0;
    model::BillStatus Status{""};
    model::PayChannel PayChannel{""};
    std::string Keyword;
    std::string StartDate;  // "YYYY-MM-DD", the first day included
    std::string EndDate;    // "YYYY-MM-DD", the last day included
    uint64_t TimesCardID = 0;
    bool CardPaidOnly = false;  // only bills paid with a count card
};

// A transition of a held order found it no longer pending (or missing).
inline const Error ErrPendingOrderGone = Error::New("挂单不存在或已结账/已取消");

// One timed service a checkout settles, at its frozen final amount.
struct BillTimedSettlement {
    uint64_t ServiceID = 0;
    int64_t Amount = 0;

    bool operator==(const BillTimedSettlement&) const = default;
};

// Everything one balance checkout writes, priced and checked before.
struct BillCreateTx {
    uint64_t MemberID = 0;  // 0: walk-in customer
    int64_t TotalAmount = 0;
    int64_t PaidAmount = 0;
    int64_t DiscountRate = 10000;
    int64_t DiscountAmt = 0;
    int64_t ReductionAmt = 0;
    model::RoundingType RoundingType;
    int64_t RoundingAmt = 0;
    int64_t BalancePay = 0;
    int64_t CashPay = 0;
    int64_t GiftDeductAmt = 0;
    std::vector<model::GiftAllocationInput> GiftAllocations;  // ItemIndex: position in Items
    model::PayChannel PayChannel;
    uint64_t AdminID = 0;
    std::vector<TradeEmployeeInput> Employees;
    std::optional<model::TradeCommission> Commission;
    std::vector<model::BillItem> Items;
    std::vector<BillTimedSettlement> TimedServices;
    uint64_t PendingOrderID = 0;
};

// Everything one count-card checkout writes.
struct BillTimesCardCreateTx {
    uint64_t MemberID = 0;
    uint64_t TimesCardID = 0;
    uint64_t ConsumeItemID = 0;
    int64_t UseCount = 0;
    int64_t TotalAmount = 0;  // the line's quantity times its unit price
    uint64_t AdminID = 0;
    model::BillItem Item;
    std::vector<TradeEmployeeInput> Employees;
    std::optional<model::TradeCommission> Commission;
    uint64_t PendingOrderID = 0;
};

// The uses of a count card, counted from the lines of its bills that are
// neither cancelled nor deleted.
struct TimesCardUsage {
    int64_t Total = 0;
    int64_t Today = 0;  // on the local day asked for

    bool operator==(const TimesCardUsage&) const = default;
};

struct TimesCardUsageRow {
    uint64_t CardID = 0;
    int64_t Total = 0;
    int64_t Today = 0;
};

struct BillCancelTx {
    uint64_t ID = 0;
    std::string Remark;
    uint64_t OperatorID = 0;
};

struct BillRefundTx {
    uint64_t ID = 0;
    int64_t RefundBalance = 0;
    int64_t RefundCash = 0;
    uint64_t OperatorID = 0;
};

struct BillCancelOutcome {
    bool Changed = false;   // false: the bill was no longer "normal" inside the transaction
    bool Reopened = false;  // at least one settled timed service became unsettled again
};

// Fixed failures of the checkout transactions, which the bill service
// translates by identity.
inline const Error ErrInsufficientBalance = Error::New("会员余额不足");
inline const Error ErrTimedSettleConflict = Error::New("计时服务已被结算或状态已变化");
inline const Error ErrTimesCardNotUsable = Error::New("计次卡当前不可使用");
inline const Error ErrTimesCardItemScope = Error::New("计次卡不适用于所选消费项目");
inline const Error ErrTimesCardTotalExhausted = Error::New("计次卡可用总次数不足");
inline const Error ErrTimesCardDailyExhausted = Error::New("计次卡今日可用次数不足");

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
    explicit BillRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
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

    // Report aggregates over live bills with start <= created_at < end.
    // The figures of the normal bills (member 0 refused by the by-member form).
    [[nodiscard]] Result<BillCountStat> CountNormalBetween(model::TimePoint start, model::TimePoint end) const;
    [[nodiscard]] Result<BillCountStat> CountNormalByMemberBetween(uint64_t memberID, model::TimePoint start,
                                                                   model::TimePoint end) const;
    // Per status, of one member when `memberID` is not 0, ordered by status.
    [[nodiscard]] Result<std::vector<BillStatusSum>> SumByStatusBetween(model::TimePoint start, model::TimePoint end,
                                                                        uint64_t memberID) const;
    // The items of the normal bills by amount, highest first; items of equal
    // amount by name, byte for byte, so that both engines agree.
    [[nodiscard]] Result<std::vector<BillItemSalesRow>> SumItemSalesBetween(model::TimePoint start,
                                                                            model::TimePoint end,
                                                                            int64_t limit) const;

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

    // Checkouts. Each is one transaction stamped with one "now"; any failure
    // rolls every write back and is returned unchanged.

    // Under TimedSettleMu (only with timed settlements), then GiftGrantMu
    // (only with gift allocations). The bill as inserted, with its lines.
    [[nodiscard]] Result<model::Bill> CreateWithBalance(const BillCreateTx& in) const;
    // Under timesCardMu_. The bill as inserted, with its line.
    [[nodiscard]] Result<model::Bill> CreateWithTimesCard(const BillTimesCardCreateTx& in) const;
    // The uses of each card among `cardIDs`; `day` is the local midnight of
    // the day counted as today. A card without uses has no entry; no ids, no
    // query.
    [[nodiscard]] Result<std::map<uint64_t, TimesCardUsage>> CountTimesCardUsage(
        const std::vector<uint64_t>& cardIDs, platform::sql::TimePoint day) const;

    // After-sale. The bill row is locked first, then the member row.

    // Under TimedSettleMu for every cancel.
    [[nodiscard]] Result<BillCancelOutcome> CancelWithBalance(const BillCancelTx& in) const;
    // No program lock. False when the bill was no longer "normal".
    [[nodiscard]] Result<bool> RefundWithBalance(const BillRefundTx& in) const;
    // Soft delete by id.
    [[nodiscard]] Status Delete(uint64_t id) const;

private:
    // The live bills matching `c`.
    [[nodiscard]] Result<int64_t> countLive(const Conditions& c) const;
    [[nodiscard]] Status LoadRelations(std::vector<model::Bill>& bills) const;
    [[nodiscard]] Status LoadItems(std::vector<model::Bill>& bills) const;
    [[nodiscard]] Result<BillCountStat> countNormalBetween(model::TimePoint start, model::TimePoint end,
                                                           uint64_t memberID) const;

    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
    // One count-card checkout of this program at a time, whatever the card,
    // so that two uses cannot both pass the check on the same counts.
    mutable std::mutex timesCardMu_;
};

std::shared_ptr<BillRepository> NewBillRepository(std::shared_ptr<platform::sql::DB> db,
                                                  const base::Clock& clock);

// Marks the held order completed by `billID` as the last write of a checkout
// transaction; ErrPendingOrderGone when it is no longer pending, which rolls
// the whole checkout back. Held order id 0: nothing to do.
[[nodiscard]] Status completePendingOrderTx(platform::sql::Tx& tx, uint64_t pendingOrderID, uint64_t billID,
                                            platform::sql::TimePoint at);

// The uses of one card inside a running transaction; 0 and 0 without uses.
[[nodiscard]] Result<TimesCardUsage> timesCardUsageInTx(platform::sql::Tx& tx, uint64_t cardID,
                                                        platform::sql::TimePoint day);

}  // namespace tellam::repository
