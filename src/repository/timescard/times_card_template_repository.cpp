/*
 * Stores card templates as one row per template plus item rows that point back to it by template
 * id. List and FindByID read the template rows first and let LoadItems attach the items, while the
 * lookups by ids and by name stop at the template row. Writes that touch both tables run in one
 * transaction, sharing InsertItems and kDeleteItems, and stamp their rows with a single clock
 * reading.
 */
#include "repository/timescard/times_card_template_repository.h"

#include <unordered_map>

#include "model/record_store.h"
#include "platform/sql/errors.h"
#include "repository/in_list.h"
#include "repository/list_query.h"
#include "repository/timed/named_sorted_rows.h"

namespace tellam::repository {

using model::TimesCardTemplate;
using model::TimesCardTemplateItem;
using platform::sql::Args;

namespace {

constexpr std::string_view kDeleteItems = "DELETE FROM `times_card_template_items` WHERE `template_id` = ?";

// Inserts `items` in order for template `id`, all created at `now`.
Status InsertItems(platform::sql::Tx& tx, uint64_t id, std::vector<TimesCardTemplateItem>& items,
                   model::TimePoint now) {
    for (auto& item : items) {
        // Clears any id the item still carries from an earlier read, so the insert gives it a new
        // one and ids keep rising in list order.
        item.ID = 0;
        item.TemplateID = id;
        item.CreatedAt = now;
        TL_CHECK(model::Insert(tx, item, now));
    }
    return Ok();
}

// Fills the `Items` of each template with one query.
Status LoadItems(platform::sql::Executor& db, std::vector<TimesCardTemplate>& rows) {
    // Without this an empty page would produce an IN list with nothing in it, which is not valid
    // SQL.
    if (rows.empty()) return Ok();
    std::vector<uint64_t> ids;
    ids.reserve(rows.size());
    for (const auto& t : rows) ids.push_back(t.ID);
    Args args;
    const std::string marks = InMarks(ids, args);
    // Rows were inserted in list order, so the id is the stored order.
    auto items = TL_TRY(model::Select<TimesCardTemplateItem>(db, "`template_id` IN (" + marks + ")", args,
                                                             "ORDER BY `id` ASC"));
    // The pointers aim into `rows`, so the vector must not grow or be reordered until the items
    // are handed out.
    std::unordered_map<uint64_t, TimesCardTemplate*> byID;
    for (auto& t : rows) {
        t.Items.clear();
        byID.emplace(t.ID, &t);
    }
    // The rows of different templates arrive mixed, but appending keeps each template's own order:
    // item ids 1, 2, 3 of templates 4, 9, 4 give template 4 the items 1, 3.
    for (auto& item : items) {
        if (auto it = byID.find(item.TemplateID); it != byID.end()) it->second->Items.push_back(std::move(item));
    }
    return Ok();
}

}  // namespace

Result<TimesCardTemplatePage> TimesCardTemplateRepository::List(const TimesCardTemplateQuery& q) const {
    Conditions c;
    if (q.EnabledOnly) c.Add("`enabled` = ?", {true});
    TimesCardTemplatePage page;
    page.Total = TL_TRY(model::Count<TimesCardTemplate>(*db_, c.Text(), c.args));
    std::string tail(kDisplayOrder);
    // The count above needs only the filter's arguments, so the paging values go into a separate
    // list.
    Args args = c.args;
    if (q.PageSize > 0) {
        // These marks follow those of the filter, so their values must come last: enabled only,
        // page 2 of 20 binds true, 20, 20.
        tail += " LIMIT ? OFFSET ?";
        args = PageArgs(c, q.Page, q.PageSize);
    }
    page.Rows = TL_TRY(model::Select<TimesCardTemplate>(*db_, c.Text(), args, tail));
    TL_CHECK(LoadItems(*db_, page.Rows));
    return page;
}

Result<std::optional<TimesCardTemplate>> TimesCardTemplateRepository::FindByID(uint64_t id) const {
    auto found = TL_TRY(model::Select<TimesCardTemplate>(*db_, "`id` = ?", {id}));
    // No live row is an empty optional, not an error.
    if (found.empty()) return std::optional<TimesCardTemplate>();
    TL_CHECK(LoadItems(*db_, found));
    return std::optional<TimesCardTemplate>(std::move(found.front()));
}

Result<std::vector<TimesCardTemplate>> TimesCardTemplateRepository::FindByIDs(const std::vector<uint64_t>& ids) const {
    // LoadItems is not called here, so an empty `Items` in the result does not mean that the
    // template has none.
    return FindSortedByIDs<TimesCardTemplate>(*db_, ids);
}

Result<std::optional<TimesCardTemplate>> TimesCardTemplateRepository::FindByName(std::string_view name) const {
    return FindSortedByName<TimesCardTemplate>(*db_, name);
}

Status TimesCardTemplateRepository::CreateWithItems(TimesCardTemplate& tpl) const {
    const auto now = clock_.Now();
    // Work on a copy, so that a rolled-back insert leaves the caller's
    // template without ids that name no row.
    TimesCardTemplate draft = tpl;
    TL_CHECK(db_->WithTx([&](platform::sql::Tx& tx) -> Status {
        draft.ID = 0;
        draft.CreatedAt = now;
        // Must come before the items, because it sets the `draft.ID` that their rows refer to.
        TL_CHECK(model::Insert(tx, draft, now));
        return InsertItems(tx, draft.ID, draft.Items, now);
    }));
    // Reached only when the transaction succeeded; on failure the caller's template is untouched.
    tpl = std::move(draft);
    return Ok();
}

Status TimesCardTemplateRepository::UpdateWithItems(uint64_t id, const TimesCardTemplateUpdate& u,
                                                    const std::vector<TimesCardTemplateItem>& items) const {
    const auto now = clock_.Now();
    // InsertItems writes ids and times into its items, and the caller's list is const.
    std::vector<TimesCardTemplateItem> fresh = items;
    return db_->WithTx([&](platform::sql::Tx& tx) -> Status {
        // Held until the end, so that a delete cannot slip in between and
        // leave item rows behind for a deleted template. The changed-row count
        // of the UPDATE could not tell: MySQL counts an edit that changes
        // nothing as 0 rows.
        TL_TRY(model::LockByID<TimesCardTemplate>(tx, id));
        TL_TRY(tx.Exec("UPDATE `times_card_templates` SET `name` = ?, `duration` = ?, `custom_days` = ?, "
                       "`total_times` = ?, `daily_limit` = ?, `open_amount` = ?, `default_remark` = ?, "
                       "`all_items` = ?, `updated_at` = ? WHERE `id` = ? AND `deleted_at` = 0",
                       {u.Name, u.Duration.str(), u.CustomDays, u.TotalTimes, u.DailyLimit, u.OpenAmount,
                        u.DefaultRemark, u.AllItems, now, id}));
        // Must run before the insert: the new rows carry the same template id and would be deleted
        // too.
        TL_TRY(tx.Exec(kDeleteItems, {id}));
        return InsertItems(tx, id, fresh, now);
    });
}

Status TimesCardTemplateRepository::Reorder(const std::vector<uint64_t>& ids) const {
    return ReorderSorted<TimesCardTemplate>(*db_, ids, clock_.Now());
}

Status TimesCardTemplateRepository::SetEnabled(uint64_t id, bool enabled) const {
    // The row count is not looked at, so an id without a live template also returns Ok.
    TL_TRY(db_->Exec(
        "UPDATE `times_card_templates` SET `enabled` = ?, `updated_at` = ? WHERE `id` = ? AND `deleted_at` = 0",
        {enabled, clock_.Now(), id}));
    return Ok();
}

Result<int64_t> TimesCardTemplateRepository::Delete(uint64_t id) const {
    const auto now = clock_.Now();
    // Lives outside the lambda, which can return only a Status, to carry the row count out.
    int64_t deleted = 0;
    TL_CHECK(db_->WithTx([&](platform::sql::Tx& tx) -> Status {
        TL_TRY(tx.Exec(kDeleteItems, {id}));
        deleted = TL_TRY(SoftDeleteSorted<TimesCardTemplate>(tx, id, now));
        return Ok();
    }));
    return deleted;
}

std::shared_ptr<TimesCardTemplateRepository> NewTimesCardTemplateRepository(std::shared_ptr<platform::sql::DB> db,
                                                                            const base::Clock& clock) {
    return std::make_shared<TimesCardTemplateRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
