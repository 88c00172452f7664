/*
 * Converts one line of a held order to and from a JSON object, checking the kind of each key on
 * reading so that damaged data does not throw.
 */
#include "model/pending_order_item.h"

namespace tellam::model {

void to_json(nlohmann::json& j, const PendingOrderItem& r) {
    j = nlohmann::json{{"itemId", r.ItemID}, {"itemName", r.ItemName}, {"quantity", r.Quantity}};
}

void from_json(const nlohmann::json& j, PendingOrderItem& r) {
    // Cleared first, so a reused r keeps nothing of an earlier line.
    r = PendingOrderItem{};
    if (!j.is_object()) return;
    if (auto it = j.find("itemId"); it != j.end() && it->is_number_integer()) r.ItemID = it->get<uint64_t>();
    if (auto it = j.find("itemName"); it != j.end() && it->is_string()) r.ItemName = it->get<std::string>();
    if (auto it = j.find("quantity"); it != j.end() && it->is_number_integer())
        r.Quantity = it->get<int64_t>();
}

}  // namespace tellam::model
