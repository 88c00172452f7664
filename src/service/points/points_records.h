#pragma once

// The answers of the bound service "Points", declared once: the points
// service returns them and the pages read them as they are.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"

namespace tellam::service {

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

struct PointRecordResponse {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    uint64_t MemberID = 0;
    model::PointType Type;
    int64_t Delta = 0;
    int64_t PointsPre = 0;
    int64_t PointsPost = 0;
    std::string Rule;
    int64_t BaseAmount = 0;
    std::optional<uint64_t> RechargeID;  // null for manual changes
    std::string Reason;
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

struct PointDeductResponse {
    int64_t PointsPre = 0;
    int64_t PointsPost = 0;

    bool operator==(const PointDeductResponse&) const = default;

    static constexpr auto Schema() {
        using R = PointDeductResponse;
        namespace v = infra::validator;
        return v::Record<R>("PointDeductResponse", v::Field("PointsPre", &R::PointsPre, "pointsPre"),
                            v::Field("PointsPost", &R::PointsPost, "pointsPost"));
    }
};

}  // namespace tellam::service
