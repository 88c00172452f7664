/*
 * Reads gift grants with their derived figures and, inside a caller's transaction, creates, voids,
 * checks and spends them. Spent uses are summed from `bill_item_gifts`, leaving out canceled and
 * deleted bills, so canceling a bill gives its uses back without a write to the grant. Lists sum
 * them with giftUsageByGrantIDs, a checkout with LockedUsage. In a checkout,
 * checkGiftAllocationsTx must come before createBillItemGiftsTx in the same transaction, so that
 * its row locks still hold when the uses are written.
 */
#include "repository/gift/gift_grant_repository.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "model/bill_item_gift.h"
#include "model/consume_item.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "repository/alias_rows.h"
#include "repository/in_list.h"

namespace tellam::repository {

using model::GiftGrant;
using platform::sql::Args;
using platform::sql::Dialect;

namespace {

// Row shape shared by both usage queries. LockedUsage reads one use per row; giftUsageByGrantIDs
// puts a grant's sum into Times and leaves BillID at 0.
struct GrantUse {
    uint64_t BillID = 0;
    uint64_t GrantID = 0;
    int64_t Times = 0;
};

std::vector<uint64_t> GrantIDs(const std::vector<GiftGrant>& grants) {
    std::vector<uint64_t> ids;
    ids.reserve(grants.size());
    for (const auto& g : grants) ids.push_back(g.ID);
    return ids;
}

// Uses spent per grant, counted inside a checkout transaction. On MySQL the
// grant rows are locked already, but a plain read there would still show the
// use rows as of the transaction's snapshot, which may predate a checkout
// that spent these grants and committed while we waited for the lock; the
// use rows are therefore read as a current read. Their bills are read
// plainly: a bill this snapshot cannot see yet, or sees before its cancel,
// counts as live, which can only refuse a use, never allow one too many.
Result<std::map<uint64_t, int64_t>> LockedUsage(platform::sql::Tx& tx, const std::vector<uint64_t>& grantIDs) {
    Args args;
    std::string marks = InMarks(grantIDs, args);
    std::string sql =
        "SELECT `bill_id` AS `bill_id`, `gift_grant_id` AS `gift_grant_id`, `times` AS `times` FROM "
        "`bill_item_gifts` WHERE `gift_grant_id` IN (" +
        marks + ")";
    if (tx.dialect() == Dialect::MySQL) sql += " LOCK IN SHARE MODE";
    using U = GrantUse;
    const auto uses = TL_TRY(ReadByAlias<U>(TL_TRY(tx.Query(sql, args)), Alias("bill_id", &U::BillID),
                                            Alias("gift_grant_id", &U::GrantID), Alias("times", &U::Times)));
    std::map<uint64_t, int64_t> out;
    // With no uses there are no bills to look up, and the next query would have an empty IN list.
    if (uses.empty()) return out;

    // A set, because one bill can hold several of these uses.
    std::set<uint64_t> billIDs;
    for (const auto& u : uses) billIDs.insert(u.BillID);
    Args billArgs;
    std::string billMarks = InMarks(std::vector<uint64_t>(billIDs.begin(), billIDs.end()), billArgs);
    // Bound after the ids, as its placeholder follows the IN list.
    billArgs.emplace_back(model::BillStatus::kCanceled);
    struct BillKey {
        uint64_t ID = 0;
    };
    // Asks for the bills to leave out, not for those to count. A bill the snapshot cannot see is
    // absent from the answer, so its uses stay counted; the reverse query would drop them and let
    // a grant be overspent.
    const auto bills = TL_TRY(ReadByAlias<BillKey>(
        TL_TRY(tx.Query("SELECT `id` AS `id` FROM `bills` WHERE `id` IN (" + billMarks +
                            ") AND (`status` = ? OR `deleted_at` IS NOT NULL)",
                        billArgs)),
        Alias("id", &BillKey::ID)));
    std::set<uint64_t> notCounted;
    for (const auto& b : bills) notCounted.insert(b.ID);
    for (const auto& u : uses) {
        if (notCounted.contains(u.BillID)) continue;
        // Two uses on a live bill and one on a canceled bill give 2. A grant without counted uses
        // gets no entry, which the caller reads as 0.
        out[u.GrantID] += u.Times;
    }
    return out;
}

}  // namespace

Result<std::map<uint64_t, int64_t>> giftUsageByGrantIDs(platform::sql::Executor& db,
                                                        const std::vector<uint64_t>& grantIDs) {
    std::map<uint64_t, int64_t> out;
    if (grantIDs.empty()) return out;
    Args args;
    std::string marks = InMarks(grantIDs, args);
    args.emplace_back(model::BillStatus::kCanceled);
    // The status test also drops uses whose bill row is missing: the LEFT JOIN leaves NULL there,
    // and NULL <> ? is not true. Grants without counted uses are absent from the result.
    auto rows = TL_TRY(db.Query(
        "SELECT `x`.`gift_grant_id` AS `gift_grant_id`, COALESCE(SUM(`x`.`times`), 0) AS `times` FROM "
        "`bill_item_gifts` `x` LEFT JOIN `bills` `b` ON `b`.`id` = `x`.`bill_id` WHERE `x`.`gift_grant_id` IN (" +
            marks + ") AND `b`.`status` <> ? AND `b`.`deleted_at` IS NULL GROUP BY `x`.`gift_grant_id`",
        args));
    using U = GrantUse;
    for (const auto& u : TL_TRY(ReadByAlias<U>(rows, Alias("gift_grant_id", &U::GrantID), Alias("times", &U::Times))))
        out[u.GrantID] = u.Times;
    return out;
}

Result<std::map<uint64_t, bool>> giftItemAvailability(platform::sql::Executor& db,
                                                      const std::vector<uint64_t>& itemIDs) {
    std::map<uint64_t, bool> out;
    if (itemIDs.empty()) return out;
    Args args;
    std::string marks = InMarks(itemIDs, args);
    // A live item has `deleted_at` = 0, whereas the bill queries above test for NULL; the two
    // conditions are not interchangeable. A deleted or unknown item gets no entry, a disabled one
    // gets false.
    auto rows = TL_TRY(
        db.Query("SELECT `id` AS `id`, `enabled` AS `enabled` FROM `consume_items` WHERE `id` IN (" + marks +
                     ") AND `deleted_at` = 0",
                 args));
    struct ItemState {
        uint64_t ID = 0;
        bool Enabled = false;
    };
    using I = ItemState;
    for (const auto& i : TL_TRY(ReadByAlias<I>(rows, Alias("id", &I::ID), Alias("enabled", &I::Enabled))))
        out[i.ID] = i.Enabled;
    return out;
}

// Fills the derived fields in place with one usage query and at most one item query, however many
// grants there are. `today` is passed in, so the whole batch is judged by the same day.
Status fillGiftGrantDerived(platform::sql::Executor& db, std::vector<GiftGrant>& grants, model::TimePoint today) {
    if (grants.empty()) return Ok();
    std::set<uint64_t> items;
    for (const auto& g : grants) {
        // An item id of 0 is not looked up, so such a grant ends with ItemAvailable false.
        if (g.ConsumeItemID != 0) items.insert(g.ConsumeItemID);
    }
    auto used = TL_TRY(giftUsageByGrantIDs(db, GrantIDs(grants)));
    auto available = TL_TRY(giftItemAvailability(db, std::vector<uint64_t>(items.begin(), items.end())));
    for (auto& g : grants) {
        auto u = used.find(g.ID);
        g.UsedTimes = u == used.end() ? 0 : u->second;
        auto a = available.find(g.ConsumeItemID);
        g.ItemAvailable = a != available.end() && a->second;
        // A voided grant is over for good, which is not the same as expired.
        g.Expired = g.Status == model::GiftGrantStatus::kNormal && g.ExpiredOn(today);
        // Runs after UsedTimes has been set. ListByMember filters on RemainingTimes afterwards.
        g.ComputeRemaining();
    }
    return Ok();
}

Result<std::vector<GiftGrant>> GiftGrantRepository::ListByMember(uint64_t memberID, bool onlyUsable) const {
    std::string cond = "`member_id` = ?";
    Args args{memberID};
    if (onlyUsable) {
        cond += " AND `status` = ?";
        args.emplace_back(model::GiftGrantStatus::kNormal);
    }
    auto grants = TL_TRY(
        model::Select<GiftGrant>(*db_, cond, args, "ORDER BY `consume_item_id` ASC, `created_at` ASC, `id` ASC"));
    TL_CHECK(fillGiftGrantDerived(*db_, grants, model::Today(clock_)));
    model::sortGrantsFEFO(grants);
    if (onlyUsable) {
        // Remaining uses and expiry exist only after the fill, so SQL could filter by status
        // alone. A grant whose item is unavailable stays in the list with its flag false.
        std::erase_if(grants, [](const GiftGrant& g) { return g.RemainingTimes <= 0 || g.Expired; });
    }
    return grants;
}

Result<std::vector<GiftGrant>> GiftGrantRepository::ListByRechargeID(uint64_t rechargeID) const {
    // No status condition: voided grants of the recharge are returned too.
    auto grants = TL_TRY(model::Select<GiftGrant>(*db_, "`recharge_id` = ?", {rechargeID}, "ORDER BY `id` ASC"));
    TL_CHECK(fillGiftGrantDerived(*db_, grants, model::Today(clock_)));
    model::sortGrantsFEFO(grants);
    return grants;
}

std::shared_ptr<GiftGrantRepository> NewGiftGrantRepository(std::shared_ptr<platform::sql::DB> db,
                                                            const base::Clock& clock) {
    return std::make_shared<GiftGrantRepository>(std::move(db), clock);
}

// Returns the new grants in input order. A failed insert returns at once, and undoing the earlier
// ones is left to the caller's transaction.
Result<std::vector<GiftGrant>> createGiftGrantsTx(platform::sql::Tx& tx, model::TimePoint at, uint64_t memberID,
                                                  uint64_t rechargeID, uint64_t operatorID,
                                                  const std::vector<GiftGrantCreateInput>& inputs) {
    std::vector<GiftGrant> out;
    out.reserve(inputs.size());
    for (const auto& in : inputs) {
        GiftGrant g;
        g.CreatedAt = at;
        g.RechargeID = rechargeID;
        g.MemberID = memberID;
        g.ConsumeItemID = in.ConsumeItemID;
        g.ItemName = in.ItemName;
        g.TotalTimes = in.TotalTimes;
        g.ExpireDate = in.ExpireDate;
        g.AdminID = operatorID;
        TL_CHECK(model::Insert(tx, g, at));
        out.push_back(std::move(g));
    }
    return out;
}

Status voidGiftGrantsByRechargeTx(platform::sql::Tx& tx, model::TimePoint at, uint64_t rechargeID,
                                  uint64_t operatorID) {
    // Matching only normal grants keeps the first cancel time and operator when a recharge is
    // voided twice. Changing no rows is still a success.
    TL_CHECK(tx.Exec(
        "UPDATE `gift_grants` SET `status` = ?, `canceled_at` = ?, `updated_at` = ?, `cancel_admin_id` = ? "
        "WHERE `recharge_id` = ? AND `status` = ?",
        {model::GiftGrantStatus::kCanceled, at, at, operatorID, rechargeID, model::GiftGrantStatus::kNormal}));
    return Ok();
}

// Works in three steps: add up what is wanted per grant, lock and load the grants, then compare
// with the uses already spent. It writes nothing; an Ok is worth something only while the
// transaction holds its locks.
Status checkGiftAllocationsTx(platform::sql::Tx& tx, uint64_t memberID,
                              const std::vector<model::GiftAllocationInput>& allocations, model::TimePoint today) {
    if (allocations.empty()) return Ok();
    struct Wanted {
        int64_t times = 0;
        uint64_t item = 0;
    };
    std::vector<uint64_t> order;
    std::unordered_map<uint64_t, Wanted> wanted;
    for (const auto& a : allocations) {
        if (a.Times <= 0) return Fail(ErrGiftTimesShort);
        // Merges allocations of the same grant, since two requests for 2 and 1 would each pass
        // alone with 2 uses left, though together they need 3. `order` keeps the first-seen
        // sequence without duplicates, which also decides whose error is reported first.
        auto [it, fresh] = wanted.try_emplace(a.GiftGrantID);
        if (fresh) order.push_back(a.GiftGrantID);
        // The grant total stays below 1000 uses, so the sum cannot wrap
        // before it is compared; a forged request is refused just the same.
        if (__builtin_add_overflow(it->second.times, a.Times, &it->second.times)) return Fail(ErrGiftTimesShort);
        it->second.item = a.ConsumeItemID;
    }

    Args args;
    std::string marks = InMarks(order, args);
    std::string sql = model::SelectFrom<GiftGrant>() + " WHERE `id` IN (" + marks + ")";
    // Makes checkouts of the same grant queue up on MySQL: without the lock, two could both see
    // one use left and spend it. SQLite has no such clause.
    if (tx.dialect() == Dialect::MySQL) sql += " FOR UPDATE";
    auto rows = TL_TRY(tx.Query(sql, args));
    std::unordered_map<uint64_t, GiftGrant> grants;
    for (const auto& row : rows.rows) {
        GiftGrant g = GiftGrant::Layout().FromRow(row);
        uint64_t id = g.ID;
        grants.emplace(id, std::move(g));
    }
    // Must follow the lock: uses counted earlier could miss a checkout that commits while this one
    // waits.
    auto used = TL_TRY(LockedUsage(tx, order));

    for (uint64_t id : order) {
        auto it = grants.find(id);
        const Wanted& w = wanted[id];
        if (it == grants.end()) return Fail(ErrGiftGrantUnavailable);
        const GiftGrant& g = it->second;
        // Another member's grant gets the same error as a voided or expired one or one for a
        // different item, so the answer does not reveal which it was.
        if (g.MemberID != memberID || g.Status != model::GiftGrantStatus::kNormal || g.ConsumeItemID != w.item ||
            g.ExpiredOn(today)) {
            return Fail(ErrGiftGrantUnavailable);
        }
        auto u = used.find(id);
        int64_t spent = u == used.end() ? 0 : u->second;
        // With 10 in total and 8 spent, a wish for 3 fails because 2 < 3. Subtracting avoids
        // adding to w.times, which may be close to the 64-bit limit.
        if (g.TotalTimes - spent < w.times) return Fail(ErrGiftTimesShort);
    }
    return Ok();
}

// Writes one row per allocation without merging, so bill lines sharing a grant keep their own
// record and the usage queries add them up. The lines must have been inserted already, because
// their ids are copied here.
Status createBillItemGiftsTx(platform::sql::Tx& tx, model::TimePoint at, uint64_t billID,
                             const std::vector<model::BillItem>& lines,
                             const std::vector<model::GiftAllocationInput>& allocations) {
    for (const auto& a : allocations) {
        // ItemIndex is a position in `lines`: with two lines, 0 and 1 pass and 2 is refused. Rows
        // inserted before a refusal are left for the caller's transaction to undo.
        if (a.ItemIndex < 0 || static_cast<size_t>(a.ItemIndex) >= lines.size()) {
            return Fail(ErrGiftGrantUnavailable);
        }
        model::BillItemGift row;
        row.CreatedAt = at;
        row.BillID = billID;
        row.BillItemID = lines[static_cast<size_t>(a.ItemIndex)].ID;
        row.GiftGrantID = a.GiftGrantID;
        row.Times = a.Times;
        TL_CHECK(model::Insert(tx, row, at));
    }
    return Ok();
}

}  // namespace tellam::repository
