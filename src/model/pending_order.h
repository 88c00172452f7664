#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "model/enums.h"
#include "model/pending_order_item.h"
#include "model/record_layout.h"

namespace tellam::model {

// A held order: a cart saved at the till for a later checkout. Its item lines
// and the ids of the timed services to settle are kept as JSON text.
struct PendingOrder {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    model::PendingOrderStatus Status;
    uint64_t MemberID = 0;
    std::string MemberName;
    model::PendingOrderMode Mode;
    int64_t TotalAmount = 0;
    int64_t ReductionAmt = 0;
    model::RoundingType RoundingType;
    int64_t EstimatedAmount = 0;
    std::vector<PendingOrderItem> Items;
    std::vector<uint64_t> TimedServiceIDs;
    uint64_t AdminID = 0;
    std::string AdminName;
    uint64_t CompletedBillID = 0;
    uint64_t CancelAdminID = 0;

    static const RecordLayout<PendingOrder>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const PendingOrder& r);
void from_json(const nlohmann::json& j, PendingOrder& r);

}  // namespace tellam::model
