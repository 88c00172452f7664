/*
 * Declares the link between a gift grant, a bill line and the number of uses taken, with its
 * layout and JSON conversions.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/record_layout.h"

namespace tellam::model {

// 哪一批赠送次数抵扣了哪一行账单项、抵扣几次。
struct BillItemGift {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    // The line's bill, repeated here so that a bill's gifts are found without going through its
    // lines.
    uint64_t BillID = 0;
    uint64_t BillItemID = 0;
    uint64_t GiftGrantID = 0;
    int64_t Times = 0;

    static const RecordLayout<BillItemGift>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const BillItemGift& r);
void from_json(const nlohmann::json& j, BillItemGift& r);

}  // namespace tellam::model
