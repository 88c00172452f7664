#pragma once

// The request of the commission methods of the bound service "Trade" that
// only the controller decodes; the commission settings and the answers are
// the service's (service/trade/trade_commission_service.h,
// service/trade/trade_records.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"
#include "service/staff/commission_plan.h"

namespace tellam::controller {

// What the page that enters a sale hands to the commission window; the
// draft is the very draft the sale will carry.
struct CheckoutCommissionWindowRequest {
    std::string RequestID;
    std::string Opener;  // the opener's window name
    model::CheckoutCommissionScene Scene;
    int64_t ActualAmount = 0;  // fen
    std::string MemberName;
    std::vector<uint64_t> EmployeeIDs;
    std::optional<service::PrepaidCommissionInput> Commission;

    static constexpr auto Schema() {
        using R = CheckoutCommissionWindowRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "CheckoutCommissionWindowRequest",
            v::Field("RequestID", &R::RequestID, "requestId", "required,max=64,alphanum", "请求标识"),
            v::Field("Opener", &R::Opener, "opener", "required,max=64", "调用方窗口"),
            v::Field("Scene", &R::Scene, "scene", "omitempty,oneof", "录入场景"),
            v::Field("ActualAmount", &R::ActualAmount, "actualAmount", "min=0,max=10000000", "实收金额"),
            v::Field("MemberName", &R::MemberName, "memberName", "max=50", "会员名称"),
            v::Field("EmployeeIDs", &R::EmployeeIDs, "employeeIds", "omitempty,max=20,dive,min=1", "业绩归属"),
            v::Field("Commission", &R::Commission, "commission"));
    }
};

}  // namespace tellam::controller
