/*
 * Reads and changes the tables that timed services can occupy, leaving most of the work to generic
 * helpers instantiated for TimedServiceTable. Timestamps come from the injected clock, and Update
 * and Delete answer with the number of rows changed. Delete also depends on the timed services
 * themselves, so it checks and removes under one lock and in one transaction.
 */
#include "repository/timed/timed_service_table_repository.h"

#include <mutex>

#include "model/enums.h"
#include "model/record_store.h"
#include "model/timed_service.h"
#include "repository/in_list.h"
#include "repository/locks.h"
#include "repository/timed/named_sorted_rows.h"

namespace tellam::repository {

using model::TimedServiceTable;
using platform::sql::Args;

Result<TimedServiceTablePage> TimedServiceTableRepository::List(const TimedNamedQuery& q) const {
    auto page = TL_TRY(ListSorted<TimedServiceTable>(*db_, {q.Page, q.PageSize, q.Keyword}));
    return TimedServiceTablePage{std::move(page.Rows), page.Total};
}

Result<std::optional<TimedServiceTable>> TimedServiceTableRepository::FindByID(uint64_t id) const {
    return model::FindByID<TimedServiceTable>(*db_, id);
}

Result<std::optional<TimedServiceTable>> TimedServiceTableRepository::FindByName(
    std::string_view name) const {
    return FindSortedByName<TimedServiceTable>(*db_, name);
}

Result<std::vector<TimedServiceTable>> TimedServiceTableRepository::FindByIDs(
    const std::vector<uint64_t>& ids) const {
    return FindSortedByIDs<TimedServiceTable>(*db_, ids);
}

Result<int64_t> TimedServiceTableRepository::NextSort() const { return NextSortOf<TimedServiceTable>(*db_); }

Status TimedServiceTableRepository::Create(TimedServiceTable& table) const {
    return model::Insert(*db_, table, clock_.Now());
}

Result<int64_t> TimedServiceTableRepository::Update(uint64_t id, std::string_view name,
                                                    std::string_view remark) const {
    // A missing or soft-deleted id matches no row and gives 0, not an error.
    auto res =
        TL_TRY(db_->Exec("UPDATE `timed_service_tables` SET `name` = ?, `remark` = ?, `updated_at` = ? "
                         "WHERE `id` = ? AND `deleted_at` = 0",
                         {name, remark, clock_.Now(), id}));
    return res.changed;
}

Status TimedServiceTableRepository::Reorder(const std::vector<uint64_t>& ids) const {
    return ReorderSorted<TimedServiceTable>(*db_, ids, clock_.Now());
}

Result<int64_t> TimedServiceTableRepository::Delete(uint64_t id) const {
    const auto now = clock_.Now();
    int64_t changed = 0;
    // The lock every start of a timed service holds: with it, no service can
    // take the table between the count and the delete.
    std::lock_guard lock(TimedSettleMu());
    // The lock is taken before the transaction and held until the method returns, so a waiting
    // start sees the committed delete.
    TL_CHECK(db_->WithTx([&](platform::sql::Tx& tx) -> Status {
        // The id goes first because the placeholder of `table_id` precedes those of the IN list,
        // whose values InMarks adds to args.
        Args args{id};
        const std::vector<std::string_view> active{model::TimedServiceStatus::kRunning,
                                                   model::TimedServiceStatus::kPaused};
        const std::string marks = InMarks(active, args);
        const int64_t busy = TL_TRY(
            model::Count<model::TimedService>(tx, "`table_id` = ? AND `status` IN (" + marks + ")", args));
        // A paused service blocks the delete as a running one does. The error leaves the
        // transaction without a change and is passed on to the caller.
        if (busy > 0) return Fail(ErrTimedServiceTableBusy);
        changed = TL_TRY(SoftDeleteSorted<TimedServiceTable>(tx, id, now));
        return Ok();
    }));
    return changed;
}

std::shared_ptr<TimedServiceTableRepository> NewTimedServiceTableRepository(
    std::shared_ptr<platform::sql::DB> db, const base::Clock& clock) {
    return std::make_shared<TimedServiceTableRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
