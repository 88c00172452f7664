#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace tellam::model {

// One consume item line of a held order, as kept in its JSON column.
struct PendingOrderItem {
    uint64_t ItemID = 0;
    std::string ItemName;
    int64_t Quantity = 0;

    bool operator==(const PendingOrderItem&) const = default;
};

void to_json(nlohmann::json& j, const PendingOrderItem& r);
// Keys missing or of the wrong kind leave their fields at zero.
void from_json(const nlohmann::json& j, PendingOrderItem& r);

}  // namespace tellam::model
