#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "model/enums.h"
#include "model/record_layout.h"
#include "model/times_card_template_item.h"

namespace tellam::model {

// 计次卡模板：开卡表单的预填内容。删除标记属于名称唯一索引。
struct TimesCardTemplate {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    uint64_t DeletedAt = 0;
    std::string Name;
    model::TimesCardDuration Duration;
    int64_t CustomDays = 0;
    int64_t TotalTimes = 0;
    int64_t DailyLimit = 0;
    int64_t OpenAmount = 0;
    std::string DefaultRemark;
    bool AllItems = false;
    bool Enabled = true;
    int64_t Sort = 0;

    // Not a column: the covered items when AllItems is false, in stored
    // order, filled by the readers that load them.
    std::vector<TimesCardTemplateItem> Items;

    static const RecordLayout<TimesCardTemplate>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const TimesCardTemplate& r);
void from_json(const nlohmann::json& j, TimesCardTemplate& r);

}  // namespace tellam::model
