/*
 * Declares the row that credits one employee with a share of a trade, and the layout behind its
 * table and JSON form.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/record_layout.h"

namespace tellam::model {

// 一笔交易计入业绩的员工；每笔交易每位员工至多一行。
struct TradeEmployee {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    uint64_t TradeID = 0;
    uint64_t EmployeeID = 0;
    std::string EmployeeName;
    // In ten-thousandths of the trade's commission: 2500 is a quarter.
    int64_t ShareBp = 0;
    int64_t CommissionAmount = 0;

    static const RecordLayout<TradeEmployee>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const TradeEmployee& r);
void from_json(const nlohmann::json& j, TradeEmployee& r);

}  // namespace tellam::model
