#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "model/admin.h"
#include "model/enums.h"
#include "model/member.h"
#include "model/record_layout.h"
#include "model/times_card_item.h"

namespace tellam::model {

// 计次卡：会员在有效期内对选定项目（或全部项目）的若干次使用。已用次数不存储，由用卡账单算出。作废标记即删除标记。
struct TimesCard {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    uint64_t DeletedAt = 0;
    std::string Name;
    uint64_t MemberID = 0;
    model::TimesCardDuration Duration;
    int64_t CustomDays = 0;
    TimePoint StartDate{};
    std::optional<TimePoint> ExpireDate;
    int64_t TotalTimes = 0;
    int64_t DailyLimit = 0;
    bool AllItems = false;
    int64_t OpenAmount = 0;
    int64_t CashPay = 0;
    model::PayChannel PayChannel;
    std::string Remark;
    uint64_t AdminID = 0;
    std::string VoidRemark;
    uint64_t VoidAdminID = 0;

    // Not columns. The covered items when AllItems is false, and the uses so
    // far and on the day in question, counted from the card's bills by the
    // readers that fill them.
    std::vector<TimesCardItem> Items;
    int64_t UsedTotal = 0;
    int64_t UsedToday = 0;

    // Relations, filled by the readers that say so; one that is not loaded
    // (or whose row is deleted) keeps id 0.
    model::Member Member;
    model::Admin Admin;
    model::Admin VoidAdmin;

    static const RecordLayout<TimesCard>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const TimesCard& r);
void from_json(const nlohmann::json& j, TimesCard& r);

}  // namespace tellam::model
