/*
 * Holds one employee level, its layout access and its JSON hooks; Table() goes through Layout(),
 * so whichever is called first builds the layout.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/record_layout.h"

namespace tellam::model {

// 员工职级。职级删除即真删除。
struct EmployeeLevel {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    std::string Name;
    std::string Desc;

    static const RecordLayout<EmployeeLevel>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const EmployeeLevel& r);
void from_json(const nlohmann::json& j, EmployeeLevel& r);

}  // namespace tellam::model
