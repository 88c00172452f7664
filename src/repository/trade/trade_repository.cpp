/*
 * Answers the trade list, single lookups and reversals, and attaches to trades the records that
 * belong to them. A list request becomes one set of conditions that both the count and the page
 * use, so the total and the rows follow the same filters. Pages and single lookups then pass
 * through one relation loader, which reads by the ids of the whole set and joins the results in
 * memory. Reversals leave that step out.
 */
#include "repository/trade/trade_repository.h"

#include <set>
#include <unordered_map>

#include "model/record_store.h"
#include "repository/in_list.h"
#include "repository/list_query.h"
#include "repository/trade/ledger_total.h"
#include "repository/trade/trade_commission_repository.h"

namespace tellam::repository {

using model::Trade;
using platform::sql::Args;

Result<TradePage> TradeRepository::List(const TradeQuery& q) const {
    Conditions c;
    if (!q.Type.empty()) c.Add("`type` = ?", {q.Type.str()});
    if (!q.PayChannel.empty()) {
        // Rows written before the channel was recorded hold none, which
        // always meant cash.
        if (q.PayChannel == model::PayChannel::kCash) {
            // The brackets hold the OR together: AND binds tighter in SQL, so without them the
            // other filters would apply to one branch alone.
            c.Add("(`pay_channel` = ? OR `pay_channel` IS NULL OR `pay_channel` = '')", {q.PayChannel.str()});
        } else {
            c.Add("`pay_channel` = ?", {q.PayChannel.str()});
        }
    }
    if (q.MemberID != 0) c.Add("`member_id` = ?", {q.MemberID});
    TL_CHECK(AddDayRange(c, "created_at", q.StartDate, q.EndDate));
    if (!q.Keyword.empty()) {
        std::string p = "%" + q.Keyword + "%";
        // Members mark a live row with 0 in `deleted_at`, trades with NULL, so the two conditions
        // cannot be exchanged. The pattern is bound twice, once for each LIKE.
        c.Add("`member_id` IN (SELECT `id` FROM `members` WHERE `deleted_at` = 0 AND (`nickname` LIKE ? OR "
              "`phone` LIKE ?))",
              {p, p});
    }

    TradePage page;
    page.Total = TL_TRY(countLive(c));
    page.Rows = TL_TRY(PageByIDs<Trade>(*db_, c, q.Page, q.PageSize));
    TL_CHECK(LoadRelations(page.Rows));
    return page;
}

Result<int64_t> TradeRepository::countLive(const Conditions& c) const {
    // Counting a million trades takes longer than the rest of a page; the
    // whole ledger's number is kept at its checkpoint instead, as its
    // balance is.
    if (c.Text().empty()) {
        const LedgerBalance ledger = TL_TRY(readLedgerBalance(*db_));
        // The ledger was read before the checkpoint moves, so this call still answers from what it
        // read. A failed move is ignored because the count in hand does not depend on it.
        if (ledger.TailCount >= kLedgerTailLimit) Ignore(advanceLedgerTotal(*db_), "账本合计检查点下次统计时再前移");
        // With no kept count, the plain count below answers as it does for a filtered list.
        if (ledger.Count) return *ledger.Count;
    }
    return model::Count<Trade>(*db_, c.Text(), c.args);
}

Result<std::vector<Trade>> TradeRepository::ListReversals(const Trade* source) const {
    if (source == nullptr) return std::vector<Trade>();
    return ListTradeReversals(*db_, *source);
}

Result<Trade> TradeRepository::FindByID(uint64_t id) const {
    auto rows = TL_TRY(model::Select<Trade>(*db_, "`id` = ?", {id}));
    if (rows.empty()) return Fail(platform::sql::ErrRecordNotFound);
    TL_CHECK(LoadRelations(rows));
    return std::move(rows.front());
}

// An empty set returns before any query, as there would be no ids to put in the IN lists. A member
// or admin that is not found leaves the trade's own default in place, with id 0, and is no error.
Status TradeRepository::LoadRelations(std::vector<Trade>& trades) const {
    if (trades.empty()) return Ok();
    auto memberIDs = IdsOf(trades, [](const Trade& t, std::set<uint64_t>& s) { s.insert(t.MemberID); });
    auto adminIDs = IdsOf(trades, [](const Trade& t, std::set<uint64_t>& s) { s.insert(t.AdminID); });
    auto members = TL_TRY(LiveByID<model::Member>(*db_, memberIDs));
    auto admins = TL_TRY(LiveByID<model::Admin>(*db_, adminIDs));

    std::vector<uint64_t> ids;
    ids.reserve(trades.size());
    for (const auto& t : trades) ids.push_back(t.ID);
    Args args;
    const std::string cond = "`trade_id` IN (" + InMarks(ids, args) + ")";
    // Sorted by employee within each trade, since the loop below appends the rows in the order
    // they arrive.
    auto employees = TL_TRY(
        model::Select<model::TradeEmployee>(*db_, cond, args, "ORDER BY `trade_id`, `employee_id` ASC"));
    auto commissions = TL_TRY(model::Select<model::TradeCommission>(*db_, cond, args, "ORDER BY `id`"));

    // Points into `trades`, which must not grow or be reordered while the map is in use.
    std::unordered_map<uint64_t, Trade*> byID;
    for (auto& t : trades) {
        byID.emplace(t.ID, &t);
        // Copied, not moved: several trades of one page can share a member, and the same holds for
        // the admin.
        if (auto it = members.find(t.MemberID); it != members.end()) t.Member = it->second;
        if (auto it = admins.find(t.AdminID); it != admins.end()) t.Admin = it->second;
    }
    for (auto& e : employees) {
        if (auto it = byID.find(e.TradeID); it != byID.end()) it->second->Employees.push_back(std::move(e));
    }
    // The unique index allows one commission row a trade; should two ever
    // stand, the first written is the one the commission screens show.
    for (auto& cm : commissions) {
        if (auto it = byID.find(cm.TradeID); it != byID.end() && !it->second->Commission) {
            it->second->Commission = std::move(cm);
        }
    }
    return Ok();
}

std::shared_ptr<TradeRepository> NewTradeRepository(std::shared_ptr<platform::sql::DB> db) {
    return std::make_shared<TradeRepository>(std::move(db));
}

}  // namespace tellam::repository
