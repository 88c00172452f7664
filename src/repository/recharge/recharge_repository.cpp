/*
 * Reads recharges for display: FindByID fetches the row, then LoadRelations gathers the ids it
 * refers to, looks each kind up in one query and copies the matches onto the rows. An unknown id
 * gives an empty optional, while a failed query comes back as an error.
 */
#include "repository/recharge/recharge_repository.h"

#include <set>

#include "model/record_store.h"
#include "repository/list_query.h"

namespace tellam::repository {

using model::Recharge;

Result<std::optional<Recharge>> RechargeRepository::FindByID(uint64_t id) const {
    auto rows = TL_TRY(model::Select<Recharge>(*db_, "`id` = ?", {id}));
    if (rows.empty()) return std::optional<Recharge>();
    TL_CHECK(LoadRelations(rows));
    return std::optional<Recharge>(std::move(rows.front()));
}

// Changes the rows in place. The id sets drop duplicates, so many recharges of one member ask for
// that member once.
Status RechargeRepository::LoadRelations(std::vector<Recharge>& rows) const {
    if (rows.empty()) return Ok();
    auto memberIDs = IdsOf(rows, [](const Recharge& r, std::set<uint64_t>& s) { s.insert(r.MemberID); });
    auto packIDs = IdsOf(rows, [](const Recharge& r, std::set<uint64_t>& s) { s.insert(r.PackID); });
    // Operator and cancelling account are both admins, so their ids share one set and one lookup.
    auto adminIDs = IdsOf(rows, [](const Recharge& r, std::set<uint64_t>& s) {
        s.insert(r.AdminID);
        s.insert(r.CancelAdminID);
    });
    auto members = TL_TRY(LiveByID<model::Member>(*db_, memberIDs));
    auto packs = TL_TRY(LiveByID<model::RechargePack>(*db_, packIDs));
    auto admins = TL_TRY(LiveByID<model::Admin>(*db_, adminIDs));
    for (auto& r : rows) {
        // An id without a match, such as a deleted member's, leaves the relation unset and is no
        // error.
        if (auto it = members.find(r.MemberID); it != members.end()) r.Member = it->second;
        if (auto it = packs.find(r.PackID); it != packs.end()) r.Pack = it->second;
        if (auto it = admins.find(r.AdminID); it != admins.end()) r.Admin = it->second;
        if (auto it = admins.find(r.CancelAdminID); it != admins.end()) r.CancelAdmin = it->second;
    }
    return Ok();
}

std::shared_ptr<RechargeRepository> NewRechargeRepository(std::shared_ptr<platform::sql::DB> db,
                                                          const base::Clock& clock) {
    return std::make_shared<RechargeRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
