#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "model/admin.h"
#include "model/bill_item.h"
#include "model/enums.h"
#include "model/member.h"
#include "model/record_layout.h"

namespace tellam::model {

// The bills a count card paid: the rows of the index of `times_card_id` on
// SQLite. A read by card adds this condition (qualified as its query needs,
// "`b`.`times_card_id` <> 0"), which the engine must find in the query as
// written before it reads that index.
inline constexpr std::string_view kBillPaidByCard = "`times_card_id` <> 0";

// 一次结账。
struct Bill {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    std::optional<TimePoint> DeletedAt;
    model::BillStatus Status;
    uint64_t MemberID = 0;
    int64_t TotalAmount = 0;
    int64_t PaidAmount = 0;
    int64_t DiscountRate = 10000;
    int64_t DiscountAmt = 0;
    int64_t ReductionAmt = 0;
    model::RoundingType RoundingType;
    int64_t RoundingAmt = 0;
    int64_t PreBalance = 0;
    int64_t PostBalance = 0;
    int64_t CashPay = 0;
    model::PayChannel PayChannel;
    uint64_t AdminID = 0;
    uint64_t TimesCardID = 0;
    std::string TimesCardDesc;
    int64_t CardDeductAmt = 0;
    int64_t GiftDeductAmt = 0;
    int64_t RefundBalance = 0;
    int64_t RefundCash = 0;
    std::string CancelRemark;
    uint64_t CancelAdminID = 0;

    // Relations, filled by the readers that say so; a relation that is not
    // loaded (or whose row is deleted) keeps id 0.
    model::Member Member;
    model::Admin Admin;
    model::Admin CancelAdmin;
    std::vector<model::BillItem> Items;

    static const RecordLayout<Bill>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const Bill& r);
void from_json(const nlohmann::json& j, Bill& r);

}  // namespace tellam::model
