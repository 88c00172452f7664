/*
 * Declares the commission row of a trade: the modes chosen, the amount it is reckoned on, the
 * rate, the resulting sum, and who set it and when.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/enums.h"
#include "model/record_layout.h"

namespace tellam::model {

// 一笔交易的提成；每笔交易至多一行。
struct TradeCommission {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    uint64_t TradeID = 0;
    model::CommissionMode CommissionMode;
    model::CommissionPerformanceMode PerformanceMode;
    int64_t PerformanceAmount = 0;
    // In ten-thousandths: 250 is 2.5%, which ScaleByBp turns into 500 on an amount of 20000.
    int64_t CommissionRateBp = 0;
    int64_t CommissionAmount = 0;
    TimePoint SetAt{};
    uint64_t SetByID = 0;

    static const RecordLayout<TradeCommission>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const TradeCommission& r);
void from_json(const nlohmann::json& j, TradeCommission& r);

}  // namespace tellam::model
