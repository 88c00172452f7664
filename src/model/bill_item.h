/*
 * Declares one line of a bill as a plain struct, with its shared layout and the JSON conversions
 * built on it. Table() goes through Layout(), so either may be called first.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/enums.h"
#include "model/record_layout.h"

namespace tellam::model {

// 账单的一行：消费项目行，或结算一次计时服务的行。
struct BillItem {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    uint64_t BillID = 0;
    uint64_t ConsumeItemID = 0;
    std::string ItemName;
    // In cents: 1250 is 12.50 yuan.
    int64_t UnitPrice = 0;
    model::PriceType PriceType;
    int64_t Quantity = 1;
    int64_t GiftTimes = 0;
    model::BillItemSource SourceType;
    // Read together with SourceType; 0 when the line has no source record.
    uint64_t SourceID = 0;
    std::string SourceDesc;

    static const RecordLayout<BillItem>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const BillItem& r);
void from_json(const nlohmann::json& j, BillItem& r);

}  // namespace tellam::model
