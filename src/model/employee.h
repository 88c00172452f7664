/*
 * Describes one employee record in memory, with its column layout and the two hooks nlohmann::json
 * finds by argument-dependent lookup, which is why they must stay in this namespace.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/employee_level.h"
#include "model/enums.h"
#include "model/record_layout.h"

namespace tellam::model {

// 可计入交易业绩的员工；姓名不必唯一。
struct Employee {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    std::optional<TimePoint> DeletedAt;
    std::string Name;
    std::string NamePinyin;
    std::string NameInitial;
    uint64_t LevelID = 0;
    std::string Phone;
    // Needs no initialiser: a default-built EmployeeStatus holds its kDefault, so a new record
    // starts as "active".
    model::EmployeeStatus Status;
    std::string Remark;

    // The employee's level, when the reader loads it.
    std::optional<EmployeeLevel> Level;

    static const RecordLayout<Employee>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const Employee& r);
void from_json(const nlohmann::json& j, Employee& r);

}  // namespace tellam::model
