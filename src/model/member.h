#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "model/enums.h"
#include "model/member_level.h"
#include "model/record_layout.h"

namespace tellam::model {

// The index over the live mark, the joining time and the balance.
inline constexpr std::string_view kMemberLiveCreatedIndex = "idx_members_live_created";

// 会员：储值与积分。删除标记属于手机号唯一索引，删除后号码可再用。
struct Member {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    uint64_t DeletedAt = 0;
    std::string Nickname;
    std::string NicknamePinyin;
    std::string NicknameInitial;
    std::string Phone;
    std::string WechatID;
    uint64_t LevelID = 0;
    model::Gender Gender;
    std::optional<TimePoint> Birthday;
    std::string Remark;
    int64_t Balance = 0;
    int64_t TotalRecharge = 0;
    int64_t TotalGift = 0;
    int64_t Points = 0;
    std::optional<TimePoint> LastRechargeAt;
    std::optional<TimePoint> LastConsumeAt;
    uint64_t AdminID = 0;

    // The member's level, when the reader loads it.
    std::optional<MemberLevel> Level;
    // Bills in status "normal"; filled by the member list only.
    int64_t ConsumeCount = 0;

    static const RecordLayout<Member>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const Member& r);
void from_json(const nlohmann::json& j, Member& r);

}  // namespace tellam::model
