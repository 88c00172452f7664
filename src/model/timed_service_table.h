/*
 * Describes a named place where timed services run, with its column layout and JSON conversions.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/record_layout.h"

namespace tellam::model {

// 桌台：计时服务进行的地方。删除标记属于名称唯一索引。
struct TimedServiceTable {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    // 0 while the row is live, otherwise the unix second at which it was deleted.
    uint64_t DeletedAt = 0;
    std::string Name;
    std::string Remark;
    int64_t Sort = 0;

    static const RecordLayout<TimedServiceTable>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const TimedServiceTable& r);
void from_json(const nlohmann::json& j, TimedServiceTable& r);

}  // namespace tellam::model
