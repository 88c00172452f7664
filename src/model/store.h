/*
 * Carries the shop's profile as a plain record whose columns and JSON form both come from
 * Layout().
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/record_layout.h"

namespace tellam::model {

// 店铺资料：只有 id 为 1 的一行。
struct Store {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    std::string Name;
    // Holds a bare file name under uploads, not a path; empty means no logo is set.
    std::string Logo;
    std::string Address;
    std::string Phone;
    std::string Remark;

    static const RecordLayout<Store>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const Store& r);
void from_json(const nlohmann::json& j, Store& r);

}  // namespace tellam::model
