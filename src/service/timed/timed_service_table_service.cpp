/*
 * Manages the tables that timed services run on and shows which of them are occupied. Writes trim
 * their text, check the name and then go to the repository, whose duplicate-key refusal is turned
 * into the same error as the check. Reads join the stored tables with the active services, fetched
 * through a callback in one call per page. No state is kept between calls, so answers about a
 * missing or occupied table come from the store at that moment.
 */
#include "service/timed/timed_service_table_service.h"

#include <unordered_map>

#include "base/text.h"
#include "platform/sql/errors.h"

namespace tellam::service {

using model::TimedServiceTable;

namespace {

// Two windows may create or rename to the same name at once; both pass the
// check before either writes, and the unique index refuses the second. That
// refusal is the same fact the check reports, so it reads the same.
template <class T>
Result<T> NameClash(Result<T> r) {
    // Just the duplicate-key error is translated; other errors and successful results pass through
    // as they came. It is a template because Create and Update wrap different result types.
    if (!r && r.error().Is(platform::sql::ErrDuplicateKey)) return Fail(ErrTimedServiceTableNameTaken);
    return r;
}

// Table id → the service on it. Should two services ever be on one table,
// the first the store answered names it.
Result<std::unordered_map<uint64_t, uint64_t>> Occupants(const ActiveServicesOnTables& active,
                                                         const std::vector<uint64_t>& tableIDs) {
    std::unordered_map<uint64_t, uint64_t> out;
    // This early return keeps the promise that the lookup is not called without ids.
    if (tableIDs.empty()) return out;
    // emplace leaves an existing key alone, which is what lets the first service win. Assigning
    // through [] would let the last one win.
    for (const auto& s : TL_TRY(active(tableIDs))) out.emplace(s.TableID, s.ID);
    return out;
}

TimedServiceTableResponse ViewOf(const TimedServiceTable& table,
                                 const std::unordered_map<uint64_t, uint64_t>& occupants) {
    TimedServiceTableResponse v{.ID = table.ID,
                                .Name = table.Name,
                                .Remark = table.Remark,
                                .InUse = false,
                                .CurrentServiceID = 0,
                                .Sort = table.Sort,
                                .CreatedAt = table.CreatedAt,
                                .UpdatedAt = table.UpdatedAt};
    // A table absent from the map is free and keeps the false and 0 set above.
    if (auto it = occupants.find(table.ID); it != occupants.end()) {
        v.InUse = true;
        v.CurrentServiceID = it->second;
    }
    return v;
}

}  // namespace

Result<TimedServiceTableListResponse> TimedServiceTableService::List(const TimedNamedListRequest& q) const {
    auto page = TL_TRY(tables_->List(q));
    std::vector<uint64_t> ids;
    ids.reserve(page.Rows.size());
    // The ids are collected first so that one lookup serves the whole page instead of one per
    // table.
    for (const auto& t : page.Rows) ids.push_back(t.ID);
    const auto occupants = TL_TRY(Occupants(active_, ids));
    TimedServiceTableListResponse out;
    out.Total = page.Total;
    out.List.reserve(page.Rows.size());
    for (const auto& t : page.Rows) out.List.push_back(ViewOf(t, occupants));
    return out;
}

Result<TimedServiceTableResponse> TimedServiceTableService::GetByID(uint64_t id) const {
    auto found = TL_TRY(tables_->FindByID(id));
    if (!found) return Fail(ErrTimedServiceTableNotFound);
    const auto occupants = TL_TRY(Occupants(active_, {id}));
    return ViewOf(*found, occupants);
}

// Expects a trimmed name. Stored names are trimmed, so " A" would miss an existing "A".
Status TimedServiceTableService::EnsureNameFree(const std::string& name) const {
    if (TL_TRY(tables_->FindByName(name))) return Fail(ErrTimedServiceTableNameTaken);
    return Ok();
}

Result<TimedServiceTable> TimedServiceTableService::Create(const std::string& name,
                                                           const std::string& remark) const {
    TimedServiceTable table;
    table.Name = base::TrimSpace(name);
    if (table.Name.empty()) return Fail(ErrTimedServiceTableNameRequired);
    // Runs on the trimmed name and before anything is written. It gives the usual answer;
    // NameClash below covers a name taken between this check and the insert.
    TL_CHECK(EnsureNameFree(table.Name));
    table.Sort = TL_TRY(tables_->NextSort());
    table.Remark = base::TrimSpace(remark);
    // The repository fills in the new id on this object, which is why the same object is returned
    // afterwards.
    TL_CHECK(NameClash(tables_->Create(table)));
    return table;
}

Status TimedServiceTableService::Update(uint64_t id, const std::string& name,
                                        const std::string& remark) const {
    // Read first, so an unknown id is reported as such even when the name is blank or taken.
    auto stored = TL_TRY(tables_->FindByID(id));
    if (!stored) return Fail(ErrTimedServiceTableNotFound);
    const std::string trimmed = base::TrimSpace(name);
    if (trimmed.empty()) return Fail(ErrTimedServiceTableNameRequired);
    // An unchanged name would be found on this very table and refused as taken. Changing just the
    // remark must therefore skip the check.
    if (trimmed != stored->Name) TL_CHECK(EnsureNameFree(trimmed));
    const int64_t changed = TL_TRY(NameClash(tables_->Update(id, trimmed, base::TrimSpace(remark))));
    // The table existed a moment ago, so 0 changed rows is read as its having been deleted in
    // between.
    if (changed == 0) return Fail(ErrTimedServiceTableNotFound);
    return Ok();
}

Status TimedServiceTableService::Reorder(const std::vector<uint64_t>& ids) const {
    TL_CHECK(CheckReorderIDs(ids, {ErrTimedServiceTableIDRequired,
                                   ErrTimedServiceTableIDRepeated}));
    // Comparing counts works because CheckReorderIDs has already refused repeats: with {c, gone}
    // one table is found for two ids. A repeated id would otherwise look like a missing table.
    if (TL_TRY(tables_->FindByIDs(ids)).size() != ids.size()) return Fail(ErrTimedServiceTableNotFound);
    return tables_->Reorder(ids);
}

Status TimedServiceTableService::Delete(uint64_t id) const {
    // A table still in use comes back from the repository as an error and passes through TL_TRY
    // unchanged; a count of 0 means there was no such table.
    if (TL_TRY(tables_->Delete(id)) == 0) return Fail(ErrTimedServiceTableNotFound);
    return Ok();
}

std::shared_ptr<TimedServiceTableService> NewTimedServiceTableService(
    std::shared_ptr<repository::TimedServiceTableRepository> tables, ActiveServicesOnTables active) {
    return std::make_shared<TimedServiceTableService>(std::move(tables), std::move(active));
}

}  // namespace tellam::service
