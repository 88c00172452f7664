#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "model/employee.h"
#include "platform/sql/db.h"
#include "repository/member/member_keyword.h"

namespace tellam::repository {

// Filters of the employee list; a zero value means no filter.
struct EmployeeQuery {
    int64_t Page = 0;      // from 1
    int64_t PageSize = 0;  // 0 or less: every matching employee
    std::string Keyword;   // blank after trimming: no keyword
    uint64_t LevelID = 0;
    model::EmployeeStatus Status{""};  // empty: any status
};

// The columns an edit of an employee writes.
struct EmployeeUpdate {
    std::string Name;
    std::string NamePinyin;
    std::string NameInitial;
    uint64_t LevelID = 0;
    std::string Phone;
    model::EmployeeStatus Status;
    std::string Remark;
};

struct EmployeePage {
    std::vector<model::Employee> Rows;
    int64_t Total = 0;
};

// The condition of the employee keyword box over the columns of
// `employees`; `keyword` is trimmed and not empty. "#12" or "12" is the
// employee id 12 ("#", "#0", "#1a" and ids beyond 64 bits find nobody); a
// keyword with a Han character is looked for in the name; anything else,
// lower-cased, in the name or at the start of the full pinyin or initials.
// The keyword's %, _ and backslash match literally.
SqlCond EmployeeKeywordCond(platform::sql::Dialect d, std::string_view keyword);

// The queries over `employees`. Every read but FindByIDIncludingDeleted sees
// live employees only: a deleted employee's row stays, because trades keep
// naming it. The bill, recharge and count-card services hold one and pass it
// on to the attribution of a trade's employees.
class EmployeeRepository {
public:
    EmployeeRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
        : db_(std::move(db)), clock_(clock) {}

    // Matching live employees by id with their levels, one page of them when
    // the page size is above 0; the total counts every match.
    [[nodiscard]] Result<EmployeePage> List(const EmployeeQuery& q) const;
    // The live employee, level not loaded.
    [[nodiscard]] Result<std::optional<model::Employee>> FindByID(uint64_t id) const;
    // The employee whether deleted or not, with its level when that still
    // exists.
    [[nodiscard]] Result<std::optional<model::Employee>> FindByIDIncludingDeleted(uint64_t id) const;
    // The live employees among `ids`, in no particular order; ids of nobody
    // are simply missing. No query for an empty list.
    [[nodiscard]] Result<std::vector<model::Employee>> FindByIDs(const std::vector<uint64_t>& ids) const;
    [[nodiscard]] Status Create(model::Employee& e) const;
    [[nodiscard]] Status Update(uint64_t id, const EmployeeUpdate& u) const;
    [[nodiscard]] Status SetStatus(uint64_t id, const model::EmployeeStatus& status) const;
    // Marks the live employee deleted; the number of rows changed.
    [[nodiscard]] Result<int64_t> Delete(uint64_t id) const;

private:
    [[nodiscard]] Status LoadLevels(std::vector<model::Employee>& rows) const;

    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<EmployeeRepository> NewEmployeeRepository(std::shared_ptr<platform::sql::DB> db,
                                                          const base::Clock& clock);

}  // namespace tellam::repository
