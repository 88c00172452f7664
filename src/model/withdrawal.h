#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/admin.h"
#include "model/enums.h"
#include "model/member.h"
#include "model/record_layout.h"

namespace tellam::model {

// 从会员储值中取出的一笔钱。
struct Withdrawal {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    std::optional<TimePoint> DeletedAt;
    uint64_t MemberID = 0;
    int64_t DeductAmt = 0;
    int64_t CashAmt = 0;
    model::PayChannel PayChannel;
    int64_t PreBalance = 0;
    int64_t PostBalance = 0;
    std::string Remark;
    uint64_t AdminID = 0;

    // Relations, filled by the readers that say so; one that is not loaded
    // (or whose row is deleted) keeps id 0 and empty texts.
    model::Member Member;
    model::Admin Admin;

    static const RecordLayout<Withdrawal>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const Withdrawal& r);
void from_json(const nlohmann::json& j, Withdrawal& r);

}  // namespace tellam::model
