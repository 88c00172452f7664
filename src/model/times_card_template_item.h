/*
 * Declares the row that ties one consume item to a count-card template, along with the layout from
 * which its table and JSON form are derived.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/record_layout.h"

namespace tellam::model {

// 计次卡模板的一个消费项目。
struct TimesCardTemplateItem {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    uint64_t TemplateID = 0;
    uint64_t ConsumeItemID = 0;
    // A copy of the name, so reading it takes no join.
    std::string ItemName;

    static const RecordLayout<TimesCardTemplateItem>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const TimesCardTemplateItem& r);
void from_json(const nlohmann::json& j, TimesCardTemplateItem& r);

}  // namespace tellam::model
