/*
 * Reads and writes the recharge packs. Listing, lookups by ids or name, reordering and deletion go
 * to the shared helpers for named, sorted rows, while edits of single columns are SQL statements
 * written here. Those statements match live rows only and drop the count of changed rows, so an
 * unknown or deleted id changes nothing and still returns Ok. Times come from the injected clock.
 */
#include "repository/recharge/recharge_pack_repository.h"

#include "model/record_store.h"
#include "repository/timed/named_sorted_rows.h"

namespace tellam::repository {

using model::RechargePack;

Result<RechargePackPage> RechargePackRepository::List(const RechargePackQuery& q) const {
    auto page = TL_TRY(ListSorted<RechargePack>(*db_, {q.Page, q.PageSize, {}}));
    return RechargePackPage{std::move(page.Rows), page.Total};
}

Result<std::optional<RechargePack>> RechargePackRepository::FindByID(uint64_t id) const {
    return model::FindByID<RechargePack>(*db_, id);
}

Result<std::vector<RechargePack>> RechargePackRepository::FindByIDs(const std::vector<uint64_t>& ids) const {
    return FindSortedByIDs<RechargePack>(*db_, ids);
}

Result<std::optional<RechargePack>> RechargePackRepository::FindByName(const std::string& name) const {
    return FindSortedByName<RechargePack>(*db_, name);
}

Status RechargePackRepository::Create(RechargePack& pack) const {
    // A new pack is on sale at once, whatever the caller left in the flag.
    pack.Enabled = true;
    return model::Insert(*db_, pack, clock_.Now());
}

// Writes all the columns of `u`, so a field left at its default replaces the stored value; a
// caller fills the whole struct. The enabled flag is left out so that an edit cannot undo
// `SetEnabled`.
Status RechargePackRepository::Update(uint64_t id, const RechargePackUpdate& u) const {
    // Values are bound by position: the seven fields, then the time, then the id must keep the
    // order of the question marks.
    TL_TRY(db_->Exec("UPDATE `recharge_packs` SET `name` = ?, `name_pinyin` = ?, `name_initial` = ?, "
                     "`recharge_amt` = ?, `gift_amt` = ?, `sort` = ?, `remark` = ?, `updated_at` = ? "
                     "WHERE `id` = ? AND `deleted_at` = 0",
                     {u.Name, u.NamePinyin, u.NameInitial, u.RechargeAmt, u.GiftAmt, u.Sort, u.Remark,
                      clock_.Now(), id}));
    return Ok();
}

// A pack without a name has nothing to build keys from, so it is left out. Storing a non-empty
// pinyin through `UpdatePinyin` takes a pack off this list.
Result<std::vector<RechargePack>> RechargePackRepository::ListMissingPinyin() const {
    return model::Select<RechargePack>(*db_, "`name_pinyin` = '' AND `name` <> ''", {}, "ORDER BY `id` ASC");
}

Status RechargePackRepository::UpdatePinyin(uint64_t id, const std::string& pinyin,
                                            const std::string& initials) const {
    TL_TRY(db_->Exec("UPDATE `recharge_packs` SET `name_pinyin` = ?, `name_initial` = ?, `updated_at` = ? "
                     "WHERE `id` = ? AND `deleted_at` = 0",
                     {pinyin, initials, clock_.Now(), id}));
    return Ok();
}

Status RechargePackRepository::Reorder(const std::vector<uint64_t>& ids) const {
    return ReorderSorted<RechargePack>(*db_, ids, clock_.Now());
}

Status RechargePackRepository::SetEnabled(uint64_t id, bool enabled) const {
    TL_TRY(db_->Exec("UPDATE `recharge_packs` SET `enabled` = ?, `updated_at` = ? WHERE `id` = ? AND `deleted_at` = 0",
                     {enabled, clock_.Now(), id}));
    return Ok();
}

Result<int64_t> RechargePackRepository::Delete(uint64_t id) const {
    return SoftDeleteSorted<RechargePack>(*db_, id, clock_.Now());
}

// The repository keeps a reference to `clock`, which must therefore outlive it.
std::shared_ptr<RechargePackRepository> NewRechargePackRepository(std::shared_ptr<platform::sql::DB> db,
                                                                  const base::Clock& clock) {
    return std::make_shared<RechargePackRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
