/*
 * Stores the employee levels and tells how many live employees hold one. Delete does not look at
 * the employees, so a caller that must not strip them of their level has to ask CountEmployees
 * first. Insert and Update take their times from the injected clock.
 */
#include "repository/staff/employee_level_repository.h"

#include "model/employee.h"
#include "model/record_store.h"

namespace tellam::repository {

using model::EmployeeLevel;

Result<std::vector<EmployeeLevel>> EmployeeLevelRepository::List() const {
    return model::Select<EmployeeLevel>(*db_, {}, {}, "ORDER BY `id` ASC");
}

Result<std::optional<EmployeeLevel>> EmployeeLevelRepository::FindByID(uint64_t id) const {
    return model::FindByID<EmployeeLevel>(*db_, id);
}

// Compares the whole name, so part of a name finds nothing; ordering by id makes the pick
// predictable.
Result<std::optional<EmployeeLevel>> EmployeeLevelRepository::FindByName(std::string_view name) const {
    auto rows = TL_TRY(model::Select<EmployeeLevel>(*db_, "`name` = ?", {name}, "ORDER BY `id` LIMIT 1"));
    if (rows.empty()) return std::optional<EmployeeLevel>();
    return std::optional<EmployeeLevel>(std::move(rows.front()));
}

Status EmployeeLevelRepository::Create(EmployeeLevel& level) const { return model::Insert(*db_, level, clock_.Now()); }

// The outcome carries no row count, so an unknown id also succeeds. The back-quotes around `desc`
// are needed because it is a reserved word in SQL.
Status EmployeeLevelRepository::Update(uint64_t id, std::string_view name, std::string_view desc) const {
    // A plain statement: g++ 12 sees a false uninitialised read through the
    // generic column list with text values.
    TL_TRY(db_->Exec("UPDATE `employee_levels` SET `name` = ?, `desc` = ?, `updated_at` = ? WHERE `id` = ?",
                     {name, desc, clock_.Now(), id}));
    return Ok();
}

Result<int64_t> EmployeeLevelRepository::Delete(uint64_t id) const {
    auto res = TL_TRY(db_->Exec("DELETE FROM `employee_levels` WHERE `id` = ?", {id}));
    return res.changed;
}

// Inactive employees count as well, since only deletion takes an employee out of the default
// scope.
Result<int64_t> EmployeeLevelRepository::CountEmployees(uint64_t levelID) const {
    return model::Count<model::Employee>(*db_, "`level_id` = ?", {levelID});
}

std::shared_ptr<EmployeeLevelRepository> NewEmployeeLevelRepository(std::shared_ptr<platform::sql::DB> db,
                                                                    const base::Clock& clock) {
    return std::make_shared<EmployeeLevelRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
