#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/admin.h"
#include "model/enums.h"
#include "model/member.h"
#include "model/recharge_pack.h"
#include "model/record_layout.h"

namespace tellam::model {

// 会员的一次储值充值。
struct Recharge {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    std::optional<TimePoint> DeletedAt;
    model::RechargeStatus Status;
    uint64_t MemberID = 0;
    uint64_t PackID = 0;
    int64_t RechargeAmt = 0;
    model::PayChannel PayChannel;
    int64_t GiftAmt = 0;
    int64_t PreBalance = 0;
    int64_t PostBalance = 0;
    std::string Remark;
    std::string CancelRemark;
    uint64_t AdminID = 0;
    uint64_t CancelAdminID = 0;

    // Relations, filled by the readers that say so; a relation that is not
    // loaded (or whose row is deleted) keeps id 0, the pack stays absent.
    model::Member Member;
    std::optional<model::RechargePack> Pack;
    model::Admin Admin;
    model::Admin CancelAdmin;

    static const RecordLayout<Recharge>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const Recharge& r);
void from_json(const nlohmann::json& j, Recharge& r);

}  // namespace tellam::model
