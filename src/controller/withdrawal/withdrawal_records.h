#pragma once

// The requests and answers of the bound service "Withdrawal", declared once.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/withdrawal.h"

namespace tellam::controller {

struct WithdrawalCreateRequest {
    uint64_t MemberID = 0;
    int64_t DeductAmt = 0;  // fen taken from the balance
    int64_t CashAmt = 0;    // fen paid back to the member
    std::string PayChannel;
    std::string Remark;

    static constexpr auto Schema() {
        using R = WithdrawalCreateRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "WithdrawalCreateRequest", v::Field("MemberID", &R::MemberID, "memberId", "required", "会员"),
            v::Field("DeductAmt", &R::DeductAmt, "deductAmt", "min=0,max=10000000", "扣除余额"),
            v::Field("CashAmt", &R::CashAmt, "cashAmt", "min=0,max=10000000", "返还金额"),
            v::Field("PayChannel", &R::PayChannel, "payChannel", "omitempty,oneof=cash wechat alipay bank",
                     "返还方式"),
            v::Field("Remark", &R::Remark, "remark", "max=255", "备注"));
    }
};

struct WithdrawalListRequest {
    int64_t Page = 0;      // 0: the first page
    int64_t PageSize = 0;  // 0: ten
    uint64_t MemberID = 0;
    std::string Keyword;
    std::string StartDate;  // YYYY-MM-DD, both end days included
    std::string EndDate;

    static constexpr auto Schema() {
        using R = WithdrawalListRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "WithdrawalListRequest", v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
            v::Field("MemberID", &R::MemberID, "memberId", "omitempty,min=1", "会员"),
            v::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "搜索关键词"),
            v::Field("StartDate", &R::StartDate, "startDate", "omitempty,datetime=YYYY-MM-DD", "起始日期"),
            v::Field("EndDate", &R::EndDate, "endDate", "omitempty,datetime=YYYY-MM-DD", "结束日期"));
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
    std::string PayChannel;  // "cash" for a row stored without one
    int64_t PreBalance = 0;
    int64_t PostBalance = 0;
    std::string Remark;
    uint64_t AdminID = 0;
    WithdrawalAdminResponse Admin;

    // From a withdrawal with its relations loaded.
    static WithdrawalResponse Of(const model::Withdrawal& w);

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

}  // namespace tellam::controller
