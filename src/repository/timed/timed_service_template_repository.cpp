/*
 * Carries out the template queries by handing them to helpers shared by rows that have a name and
 * a sort, or to the general record store. Only the edit has SQL of its own. Writes take their time
 * from the injected clock, and a database error is passed up through the returned Result or
 * Status.
 */
#include "repository/timed/timed_service_template_repository.h"

#include "model/record_store.h"
#include "repository/timed/named_sorted_rows.h"

namespace tellam::repository {

using model::TimedServiceTemplate;

Result<TimedServiceTemplatePage> TimedServiceTemplateRepository::List(const TimedNamedQuery& q) const {
    // TL_TRY returns early on an error; otherwise the rows are moved, not copied, into this
    // repository's own page type.
    auto page = TL_TRY(ListSorted<TimedServiceTemplate>(*db_, {q.Page, q.PageSize, q.Keyword}));
    return TimedServiceTemplatePage{std::move(page.Rows), page.Total};
}

Result<std::optional<TimedServiceTemplate>> TimedServiceTemplateRepository::FindByID(uint64_t id) const {
    // No scope is passed: reading a deleted row as well would take model::Scope::WithDeleted.
    return model::FindByID<TimedServiceTemplate>(*db_, id);
}

Result<std::optional<TimedServiceTemplate>> TimedServiceTemplateRepository::FindByName(
    std::string_view name) const {
    return FindSortedByName<TimedServiceTemplate>(*db_, name);
}

Result<std::vector<TimedServiceTemplate>> TimedServiceTemplateRepository::FindByIDs(
    const std::vector<uint64_t>& ids) const {
    return FindSortedByIDs<TimedServiceTemplate>(*db_, ids);
}

Result<int64_t> TimedServiceTemplateRepository::NextSort() const {
    return NextSortOf<TimedServiceTemplate>(*db_);
}

Status TimedServiceTemplateRepository::Create(TimedServiceTemplate& tpl) const {
    return model::Insert(*db_, tpl, clock_.Now());
}

Result<int64_t> TimedServiceTemplateRepository::Update(uint64_t id,
                                                       const TimedServiceTemplateUpdate& u) const {
    // The values bind by position, so their order must follow the columns, with `id` last for the
    // WHERE clause. `sort` is left out on purpose of the SET list: an edit keeps the template's
    // place, which only Reorder changes. The `deleted_at` = 0 condition makes an edit of a deleted
    // template change 0 rows.
    auto res = TL_TRY(db_->Exec(
        "UPDATE `timed_service_templates` SET `name` = ?, `initial_minutes` = ?, `initial_fee` = ?, "
        "`unit_minutes` = ?, `overtime_price` = ?, `billing_rule` = ?, `default_table_id` = ?, `remark` = ?, "
        "`updated_at` = ? WHERE `id` = ? AND `deleted_at` = 0",
        {u.Name, u.InitialMinutes, u.InitialFee, u.UnitMinutes, u.OvertimePrice, u.BillingRule.str(),
         u.DefaultTableID, u.Remark, clock_.Now(), id}));
    return res.changed;
}

Status TimedServiceTemplateRepository::Reorder(const std::vector<uint64_t>& ids) const {
    // The clock is read once, so one time is handed over for the whole reorder.
    return ReorderSorted<TimedServiceTemplate>(*db_, ids, clock_.Now());
}

Result<int64_t> TimedServiceTemplateRepository::Delete(uint64_t id) const {
    return SoftDeleteSorted<TimedServiceTemplate>(*db_, id, clock_.Now());
}

std::shared_ptr<TimedServiceTemplateRepository> NewTimedServiceTemplateRepository(
    std::shared_ptr<platform::sql::DB> db, const base::Clock& clock) {
    return std::make_shared<TimedServiceTemplateRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
