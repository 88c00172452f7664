/*
 * Plain data records, each tying its members to the names the pages use through a static constexpr
 * Schema(). The request schemas add rules and a Chinese label to every field, while the answer
 * schemas list names alone. A request is filled from the page, goes to PointsService, and comes
 * back as one of the answer records. A new member needs its own v::Field entry as well, or the
 * schema does not know of it.
 */
#pragma once

// The requests and answers of the bound service "Points", declared once:
// the points service takes the requests and returns the answers as the
// pages send and read them.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"
#include "repository/points/point_repository.h"

namespace tellam::service {

// The ledger's filters as the page sends them; page 0 is the first, page
// size 0 ten rows.
struct PointListRequest : repository::PointQuery {
    // The members are inherited, so &R::Page has the type of a pointer to a member of PointQuery,
    // and v::Field has to accept that beside R. With omitempty a value left at zero or empty skips
    // its other rules: page size 0 passes and takes the default, while 101 breaks max=100.
    static constexpr auto Schema() {
        using R = PointListRequest;
        namespace v = infra::validator;
        return v::Record<R>("PointListRequest", v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
                            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
                            v::Field("MemberID", &R::MemberID, "memberId", "omitempty,min=1", "会员"),
                            v::Field("Type", &R::Type, "type", "omitempty,oneof", "类型"),
                            v::Field("StartDate", &R::StartDate, "startDate", "omitempty,datetime=YYYY-MM-DD",
                                     "起始日期"),
                            v::Field("EndDate", &R::EndDate, "endDate", "omitempty,datetime=YYYY-MM-DD", "结束日期"));
    }
};

// A manual change; the service records the operator with it.
struct PointAddRequest {
    // Has no omitempty, unlike the member filter of the list request: a change must name its
    // member.
    uint64_t MemberID = 0;
    // An amount from 1 to 1000000 without a sign; whether it is added or taken follows from the
    // request type, not from the number.
    int64_t Points = 0;
    // The service trims this and checks it again, so a reason made of spaces alone is still
    // refused there.
    std::string Reason;

    static constexpr auto Schema() {
        using R = PointAddRequest;
        namespace v = infra::validator;
        return v::Record<R>("PointAddRequest", v::Field("MemberID", &R::MemberID, "memberId", "required", "会员"),
                            v::Field("Points", &R::Points, "points", "required,min=1,max=1000000", "添加积分"),
                            v::Field("Reason", &R::Reason, "reason", "required,max=255", "添加原因"));
    }
};

// Has the same fields and ranges as PointAddRequest. Points is the amount to take and is positive
// too: 50 means fifty points less, and -50 breaks min=1.
struct PointDeductRequest {
    uint64_t MemberID = 0;
    int64_t Points = 0;
    std::string Reason;

    static constexpr auto Schema() {
        using R = PointDeductRequest;
        namespace v = infra::validator;
        return v::Record<R>("PointDeductRequest", v::Field("MemberID", &R::MemberID, "memberId", "required", "会员"),
                            v::Field("Points", &R::Points, "points", "required,min=1,max=1000000", "扣除积分"),
                            v::Field("Reason", &R::Reason, "reason", "required,max=255", "扣除原因"));
    }
};


// The account of a ledger row; zero values when it is gone.
struct PointAdminResponse {
    uint64_t ID = 0;
    std::string Username;
    std::string Nickname;

    bool operator==(const PointAdminResponse&) const = default;

    static constexpr auto Schema() {
        using R = PointAdminResponse;
        namespace v = infra::validator;
        return v::Record<R>("PointAdminResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("Username", &R::Username, "username"),
                            v::Field("Nickname", &R::Nickname, "nickname"));
    }
};

// One ledger row joined with the account that made it. PointsService::List fills it with
// designated initializers, which C++ requires in declaration order, so moving a member here breaks
// the build there.
struct PointRecordResponse {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    uint64_t MemberID = 0;
    model::PointType Type;
    int64_t Delta = 0;
    // Signed, as is PointsPost, because a deduction may take a member below zero.
    int64_t PointsPre = 0;
    int64_t PointsPost = 0;
    std::string Rule;
    // In fen, like the amount an Award was computed from.
    int64_t BaseAmount = 0;
    std::optional<uint64_t> RechargeID;  // null for manual changes
    std::string Reason;
    // Copied from the row itself, so it keeps the number even when the account is gone and Admin
    // holds zero values.
    uint64_t AdminID = 0;
    PointAdminResponse Admin;

    static constexpr auto Schema() {
        using R = PointRecordResponse;
        namespace v = infra::validator;
        return v::Record<R>(
            "PointRecordResponse", v::Field("ID", &R::ID, "id"), v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
            v::Field("MemberID", &R::MemberID, "memberId"), v::Field("Type", &R::Type, "type"),
            v::Field("Delta", &R::Delta, "delta"), v::Field("PointsPre", &R::PointsPre, "pointsPre"),
            v::Field("PointsPost", &R::PointsPost, "pointsPost"), v::Field("Rule", &R::Rule, "rule"),
            v::Field("BaseAmount", &R::BaseAmount, "baseAmount"), v::Field("RechargeID", &R::RechargeID, "rechargeId"),
            v::Field("Reason", &R::Reason, "reason"), v::Field("AdminID", &R::AdminID, "adminId"),
            v::Field("Admin", &R::Admin, "admin"));
    }
};

struct PointListResponse {
    // Comes from the repository's page, not from List.size(), since List holds the rows of one
    // page.
    int64_t Total = 0;
    std::vector<PointRecordResponse> List;

    static constexpr auto Schema() {
        using R = PointListResponse;
        namespace v = infra::validator;
        return v::Record<R>("PointListResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

// The member's points before and after a manual change.
struct PointAddResponse {
    int64_t PointsPre = 0;
    int64_t PointsPost = 0;

    bool operator==(const PointAddResponse&) const = default;

    static constexpr auto Schema() {
        using R = PointAddResponse;
        namespace v = infra::validator;
        return v::Record<R>("PointAddResponse", v::Field("PointsPre", &R::PointsPre, "pointsPre"),
                            v::Field("PointsPost", &R::PointsPost, "pointsPost"));
    }
};

// Has its own type and schema name although its members match PointAddResponse. PointsPost may be
// negative: taking 50 from 20 answers 20 and -30.
struct PointDeductResponse {
    int64_t PointsPre = 0;
    int64_t PointsPost = 0;

    // Compares member by member, which lets a test check a whole answer at once.
    bool operator==(const PointDeductResponse&) const = default;

    static constexpr auto Schema() {
        using R = PointDeductResponse;
        namespace v = infra::validator;
        return v::Record<R>("PointDeductResponse", v::Field("PointsPre", &R::PointsPre, "pointsPre"),
                            v::Field("PointsPost", &R::PointsPost, "pointsPost"));
    }
};

}  // namespace tellam::service
