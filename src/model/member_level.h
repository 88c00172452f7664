/*
 * Declares the member level record, which a Member can carry as an optional value beside its
 * LevelID.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/record_layout.h"

namespace tellam::model {

// 会员等级及其折扣。等级删除即真删除。
struct MemberLevel {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    std::string Name;
    int64_t Sort = 0;
    // Matches the column's default, so a level built in code without a discount charges the full
    // price.
    int64_t Discount = 10000;
    std::string Desc;

    static const RecordLayout<MemberLevel>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const MemberLevel& r);
void from_json(const nlohmann::json& j, MemberLevel& r);

}  // namespace tellam::model
