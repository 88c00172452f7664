#pragma once

// The requests of the bound service "Recharge", declared once; its answers
// are the service's (service/recharge/recharge_records.h), and so is the
// list's filter (service::RechargeListQuery, "RechargeListRequest").

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "controller/bill/bill_records.h"
#include "infra/validator/schema.h"
#include "model/enums.h"
#include "service/gift/gift_grant_service.h"

namespace tellam::controller {

inline const Error ErrRechargeGiftDateInvalid = Error::New("赠送到期日格式不正确");

// One gifted item of a recharge: some uses of a service item, until a day.
struct RechargeGiftItemInput {
    uint64_t ItemID = 0;
    int64_t Times = 0;
    std::string ExpireDate;  // YYYY-MM-DD, the last usable day; empty: permanent

    static constexpr auto Schema() {
        using R = RechargeGiftItemInput;
        namespace v = infra::validator;
        return v::Record<R>("RechargeGiftItemInput", v::Field("ItemID", &R::ItemID, "itemId", "required", "赠送项目"),
                            v::Field("Times", &R::Times, "times", "required,min=1,max=999", "赠送次数"),
                            v::Field("ExpireDate", &R::ExpireDate, "expireDate", "omitempty,datetime=YYYY-MM-DD",
                                     "赠送到期日"));
    }
};

// A recharge: a pack, or a custom amount with an optional gift amount. Both
// amounts are bounded so that no balance or total can overflow, whatever a
// page sends.
struct RechargeCreateRequest {
    uint64_t MemberID = 0;
    uint64_t PackID = 0;      // 0: a custom recharge
    int64_t RechargeAmt = 0;  // fen; ignored with a pack
    int64_t GiftAmt = 0;      // fen; ignored with a pack
    model::PayChannel PayChannel{""};  // empty: cash
    std::string Remark;
    std::vector<uint64_t> EmployeeIDs;
    std::optional<PrepaidCommissionInput> Commission;
    std::vector<RechargeGiftItemInput> GiftItems;

    static constexpr auto Schema() {
        using R = RechargeCreateRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "RechargeCreateRequest", v::Field("MemberID", &R::MemberID, "memberId", "required", "会员"),
            v::Field("PackID", &R::PackID, "packId"),
            v::Field("RechargeAmt", &R::RechargeAmt, "rechargeAmt", "omitempty,min=1,max=10000000", "充值金额"),
            v::Field("GiftAmt", &R::GiftAmt, "giftAmt", "omitempty,min=0,max=10000000", "赠送金额"),
            v::Field("PayChannel", &R::PayChannel, "payChannel", "omitempty,oneof", "收款方式"),
            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"),
            v::Field("EmployeeIDs", &R::EmployeeIDs, "employeeIds", "omitempty,max=20,unique,dive,min=1", "业绩归属"),
            v::Field("Commission", &R::Commission, "commission"),
            v::Field("GiftItems", &R::GiftItems, "giftItems", "omitempty,max=50,dive", "赠送服务项目"));
    }
};

// The gift lines as the service takes them; a date that does not read as a
// day fails the whole request with "赠送到期日格式不正确".
[[nodiscard]] Result<std::vector<service::GiftItemInput>> toGiftItemInputs(
    const std::vector<RechargeGiftItemInput>& lines);

struct RechargeCancelRequest {
    uint64_t ID = 0;
    std::string Remark;

    static constexpr auto Schema() {
        using R = RechargeCancelRequest;
        namespace v = infra::validator;
        return v::Record<R>("RechargeCancelRequest", v::Field("ID", &R::ID, "id", "required", "充值记录"),
                            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "撤销原因"));
    }
};

}  // namespace tellam::controller
