#pragma once

// The answers about withdrawals and the request of a new one, declared once.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"
#include "model/withdrawal.h"

namespace tellam::service {

// Money out of a member's balance, to the member, or both. The amounts are
// bounded, so that no balance can overflow whatever a page sends.
struct WithdrawalCreateRequest {
    uint64_t MemberID = 0;
    int64_t DeductAmt = 0;             // fen taken from the balance
    int64_t CashAmt = 0;               // fen paid back to the member
    model::PayChannel PayChannel{""};  // empty: "cash"
    std::string Remark;                // trimmed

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

struct WithdrawalMemberResponse {
    uint64_t ID = 0;
    std::string Nickname;
    std::string Phone;

    static constexpr auto Schema() {
        using R = WithdrawalMemberResponse;
        namespace v = infra::validator;
        return v::Record<R>("WithdrawalMemberResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("Nickname", &R::Nickname, "nickname"), v::Field("Phone", &R::Phone, "phone"));
    }
};

struct WithdrawalAdminResponse {
    uint64_t ID = 0;
    std::string Username;
    std::string Nickname;

    static constexpr auto Schema() {
        using R = WithdrawalAdminResponse;
        namespace v = infra::validator;
        return v::Record<R>("WithdrawalAdminResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("Username", &R::Username, "username"),
                            v::Field("Nickname", &R::Nickname, "nickname"));
    }
};

// Money in fen. A member or account that is gone is sent with id 0 and
// empty texts; "memberId" and "adminId" keep the stored ids.
struct WithdrawalResponse {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    uint64_t MemberID = 0;
    WithdrawalMemberResponse Member;
    int64_t DeductAmt = 0;
    int64_t CashAmt = 0;
    model::PayChannel PayChannel;  // "cash" for a row stored without one
    int64_t PreBalance = 0;
    int64_t PostBalance = 0;
    std::string Remark;
    uint64_t AdminID = 0;
    WithdrawalAdminResponse Admin;

    static constexpr auto Schema() {
        using R = WithdrawalResponse;
        namespace v = infra::validator;
        return v::Record<R>(
            "WithdrawalResponse", v::Field("ID", &R::ID, "id"), v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
            v::Field("MemberID", &R::MemberID, "memberId"), v::Field("Member", &R::Member, "member"),
            v::Field("DeductAmt", &R::DeductAmt, "deductAmt"), v::Field("CashAmt", &R::CashAmt, "cashAmt"),
            v::Field("PayChannel", &R::PayChannel, "payChannel"),
            v::Field("PreBalance", &R::PreBalance, "preBalance"),
            v::Field("PostBalance", &R::PostBalance, "postBalance"), v::Field("Remark", &R::Remark, "remark"),
            v::Field("AdminID", &R::AdminID, "adminId"), v::Field("Admin", &R::Admin, "admin"));
    }
};

// From a withdrawal with its relations loaded.
WithdrawalResponse ToWithdrawalResponse(const model::Withdrawal& w);

struct WithdrawalListResponse {
    int64_t Total = 0;
    std::vector<WithdrawalResponse> List;

    static constexpr auto Schema() {
        using R = WithdrawalListResponse;
        namespace v = infra::validator;
        return v::Record<R>("WithdrawalListResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

}  // namespace tellam::service
