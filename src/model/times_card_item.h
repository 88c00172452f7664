/*
 * Links a card to one consume item it may be used for.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/record_layout.h"

namespace tellam::model {

// 计次卡可用的一个消费项目；开卡时写入，之后不变。
struct TimesCardItem {
    // Code fills this struct by position, as in {0, {}, 12, 3, "洗车"}, so the field order has to
    // stay.
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    uint64_t TimesCardID = 0;
    uint64_t ConsumeItemID = 0;
    std::string ItemName;

    static const RecordLayout<TimesCardItem>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const TimesCardItem& r);
void from_json(const nlohmann::json& j, TimesCardItem& r);

}  // namespace tellam::model
