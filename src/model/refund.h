/*
 * Holds one row of the refunds table in memory, with a shared layout that drives both its table
 * definition and its JSON form.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/enums.h"
#include "model/record_layout.h"

namespace tellam::model {

// 旧版本留下的退款表：建表保留，现已没有操作读写它（退款记在账单与流水上）。
struct Refund {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    std::optional<TimePoint> DeletedAt;
    model::RefundStatus Status;
    uint64_t MemberID = 0;
    // The balances and amounts are whole fen, so 1050 stands for 10.50 yuan.
    int64_t PreBalance = 0;
    int64_t PostBalance = 0;
    int64_t RefundAmt = 0;
    int64_t BalanceDed = 0;
    std::string Remark;
    uint64_t AdminID = 0;

    static const RecordLayout<Refund>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const Refund& r);
void from_json(const nlohmann::json& j, Refund& r);

}  // namespace tellam::model
