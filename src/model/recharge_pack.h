#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/record_layout.h"

namespace tellam::model {

// 充值套餐：付一笔金额，另得赠送金额。
struct RechargePack {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    uint64_t DeletedAt = 0;
    std::string Name;
    int64_t RechargeAmt = 0;
    int64_t GiftAmt = 0;
    int64_t Sort = 0;
    bool Enabled = true;
    std::string Remark;
    std::string NamePinyin;
    std::string NameInitial;

    static const RecordLayout<RechargePack>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const RechargePack& r);
void from_json(const nlohmann::json& j, RechargePack& r);

}  // namespace tellam::model
