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
#include "model/trade_commission.h"
#include "model/trade_employee.h"

namespace tellam::model {

// 交易流水：每一笔资金变动恰好一行，冲正另起一行。
struct Trade {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    std::optional<TimePoint> DeletedAt;
    model::TradeAction Type;
    uint64_t MemberID = 0;
    int64_t BalanceDelta = 0;
    int64_t CashDelta = 0;
    int64_t CardDelta = 0;
    int64_t GiftDelta = 0;
    model::PayChannel PayChannel;
    int64_t PreBalance = 0;
    int64_t PostBalance = 0;
    std::optional<uint64_t> BillID;
    std::optional<uint64_t> RechargeID;
    std::optional<uint64_t> WithdrawalID;
    std::optional<uint64_t> TimesCardID;
    std::string CardDesc;
    std::optional<int64_t> RechargeAmt;
    std::optional<int64_t> GiftAmt;
    uint64_t AdminID = 0;

    // Relations, filled by the readers that say so; a relation that is not
    // loaded (or whose row is deleted) keeps id 0. Employees are in employee
    // id order; a trade without a commission row has no Commission.
    model::Member Member;
    model::Admin Admin;
    std::vector<model::TradeEmployee> Employees;
    std::optional<model::TradeCommission> Commission;

    static const RecordLayout<Trade>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const Trade& r);
void from_json(const nlohmann::json& j, Trade& r);

}  // namespace tellam::model
