#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "model/bill_item.h"
#include "model/gift_allocation.h"
#include "model/gift_grant.h"
#include "platform/sql/db.h"

namespace tellam::repository {

inline const Error ErrGiftGrantUnavailable = Error::New("赠送权益不可用或已作废");
inline const Error ErrGiftTimesShort = Error::New("赠送次数不足，请刷新后重试");

// One grant a recharge gives.
struct GiftGrantCreateInput {
    uint64_t ConsumeItemID = 0;
    std::string ItemName;
    int64_t TotalTimes = 0;
    std::optional<model::TimePoint> ExpireDate;  // local midnight of the last usable day; absent: permanent

    bool operator==(const GiftGrantCreateInput&) const = default;
};

// The reads of the gift grant ledger. Uses are never stored on a grant:
// every read counts them from the lines of bills neither cancelled nor
// deleted, so a cancelled bill gives its uses back by itself. Each list
// costs three statements whatever its length.
class GiftGrantRepository {
public:
    // `clock` decides "today" for the expiry of the grants it reads.
    GiftGrantRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
        : db_(std::move(db)), clock_(clock) {}

    // The member's grants, first expiry first out. Only usable: the normal
    // grants with uses left that have not expired (a grant of a disabled
    // item stays, marked).
    [[nodiscard]] Result<std::vector<model::GiftGrant>> ListByMember(uint64_t memberID, bool onlyUsable) const;
    // Every grant of the recharge, whatever its status.
    [[nodiscard]] Result<std::vector<model::GiftGrant>> ListByRechargeID(uint64_t rechargeID) const;

private:
    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<GiftGrantRepository> NewGiftGrantRepository(std::shared_ptr<platform::sql::DB> db,
                                                            const base::Clock& clock);

// Uses spent per grant id by bills neither cancelled nor deleted; grants
// without any are absent.
[[nodiscard]] Result<std::map<uint64_t, int64_t>> giftUsageByGrantIDs(platform::sql::Executor& db,
                                                                      const std::vector<uint64_t>& grantIDs);
// Whether each live item among `itemIDs` is enabled; missing or deleted
// items are absent.
[[nodiscard]] Result<std::map<uint64_t, bool>> giftItemAvailability(platform::sql::Executor& db,
                                                                    const std::vector<uint64_t>& itemIDs);
// Fills UsedTimes, RemainingTimes, ItemAvailable and Expired of `grants`,
// `today` being a local midnight.
[[nodiscard]] Status fillGiftGrantDerived(platform::sql::Executor& db, std::vector<model::GiftGrant>& grants,
                                          model::TimePoint today);

// The writers below run in the caller's transaction with the caller's time
// and return the database's errors unchanged; the caller's rollback undoes
// whatever they wrote before failing.

// Inserts one normal grant per input, in order, inside the recharge
// transaction. No lock is needed: new rows cannot conflict with a checkout.
[[nodiscard]] Result<std::vector<model::GiftGrant>> createGiftGrantsTx(
    platform::sql::Tx& tx, model::TimePoint at, uint64_t memberID, uint64_t rechargeID, uint64_t operatorID,
    const std::vector<GiftGrantCreateInput>& inputs);

// Voids the recharge's normal grants inside its cancel transaction, under
// GiftGrantMu. Spent uses stay with their bills; a recharge without grants
// passes.
[[nodiscard]] Status voidGiftGrantsByRechargeTx(platform::sql::Tx& tx, model::TimePoint at, uint64_t rechargeID,
                                                uint64_t operatorID);

// Checks a pricing's allocations again inside the checkout transaction,
// after the member row is locked and while GiftGrantMu is held: the grants
// are read with their rows locked (FOR UPDATE on MySQL), must belong to the
// member, be normal, be of the allocated item and not be past `today`, and
// must have the uses left that the allocations take.
[[nodiscard]] Status checkGiftAllocationsTx(platform::sql::Tx& tx, uint64_t memberID,
                                            const std::vector<model::GiftAllocationInput>& allocations,
                                            model::TimePoint today);

// Records each allocation against the inserted bill line at its ItemIndex.
[[nodiscard]] Status createBillItemGiftsTx(platform::sql::Tx& tx, model::TimePoint at, uint64_t billID,
                                           const std::vector<model::BillItem>& lines,
                                           const std::vector<model::GiftAllocationInput>& allocations);

}  // namespace tellam::repository
