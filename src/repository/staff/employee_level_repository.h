#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "model/employee_level.h"
#include "platform/sql/db.h"

namespace tellam::repository {

// The queries over `employee_levels`. A level is removed for good; the one
// with the smallest id is the default level, which the service keeps.
class EmployeeLevelRepository {
public:
    EmployeeLevelRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
        : db_(std::move(db)), clock_(clock) {}

    // Every level by id, so the default level comes first.
    [[nodiscard]] Result<std::vector<model::EmployeeLevel>> List() const;
    [[nodiscard]] Result<std::optional<model::EmployeeLevel>> FindByID(uint64_t id) const;
    // The level of exactly this name.
    [[nodiscard]] Result<std::optional<model::EmployeeLevel>> FindByName(std::string_view name) const;
    [[nodiscard]] Status Create(model::EmployeeLevel& level) const;
    [[nodiscard]] Status Update(uint64_t id, std::string_view name, std::string_view desc) const;
    // The number of rows removed.
    [[nodiscard]] Result<int64_t> Delete(uint64_t id) const;
    // Live employees on the level; deleted ones keep their level id but do
    // not hold the level.
    [[nodiscard]] Result<int64_t> CountEmployees(uint64_t levelID) const;

private:
    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<EmployeeLevelRepository> NewEmployeeLevelRepository(std::shared_ptr<platform::sql::DB> db,
                                                                    const base::Clock& clock);

}  // namespace tellam::repository
