#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

#include "model/record_layout.h"

namespace tellam::model {

// How many bills have ids up to a bill, kept so that the unfiltered bill
// list counts only the bills after it. Bills are never removed (a deletion
// only marks the row), so the number of rows up to a bill never changes once
// every bill up to it is committed; the marked ones are counted apart, from
// their index. One row, id 1.
struct BillTotal {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    uint64_t ThroughBillID = 0;
    // Every bill row with an id up to ThroughBillID, marked deleted or not.
    int64_t BillCount = 0;

    static const RecordLayout<BillTotal>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const BillTotal& r);
void from_json(const nlohmann::json& j, BillTotal& r);

}  // namespace tellam::model
