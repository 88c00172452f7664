/*
 * Holds one stretch of a service's running time, with its column layout and JSON conversions.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/record_layout.h"

namespace tellam::model {

// 计时服务的一段计时：暂停关闭当前区间，继续则新开一段。
struct TimedServiceInterval {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    uint64_t TimedServiceID = 0;
    TimePoint StartedAt{};
    // Empty while the interval is open, so test it before working out a length.
    std::optional<TimePoint> EndedAt;

    static const RecordLayout<TimedServiceInterval>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const TimedServiceInterval& r);
void from_json(const nlohmann::json& j, TimedServiceInterval& r);

}  // namespace tellam::model
