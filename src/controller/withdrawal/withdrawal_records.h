#pragma once

// The requests of the bound service "Withdrawal", declared once; its answers
// are the service's (service/withdrawal/withdrawal_records.h), and so is the
// list's filter (service::WithdrawalListQuery, "WithdrawalListRequest").

#include <cstdint>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"

namespace tellam::controller {

struct WithdrawalCreateRequest {
    uint64_t MemberID = 0;
    int64_t DeductAmt = 0;  // fen taken from the balance
    int64_t CashAmt = 0;    // fen paid back to the member
    model::PayChannel PayChannel{""};  // empty: cash
    std::string Remark;

    static constexpr auto Schema() {
        using R = WithdrawalCreateRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "WithdrawalCreateRequest", v::Field("MemberID", &R::MemberID, "memberId", "required", "会员"),
            v::Field("DeductAmt", &R::DeductAmt, "deductAmt", "min=0,max=10000000", "扣除余额"),
            v::Field("CashAmt", &R::CashAmt, "cashAmt", "min=0,max=10000000", "返还金额"),
            v::Field("PayChannel", &R::PayChannel, "payChannel", "omitempty,oneof", "返还方式"),
            v::Field("Remark", &R::Remark, "remark", "max=255", "备注"));
    }
};

}  // namespace tellam::controller
