#pragma once

// The answers about recharges and recharge packs, declared once: every page,
// the receipt printer and the message texts read these. A pack is answered
// as the model's record itself (model::RechargePack, "RechargePackResponse").
// The requests of a recharge and of its cancel are here too: the service
// takes them as they are decoded.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"
#include "model/recharge.h"
#include "model/recharge_pack.h"
#include "service/gift/gift_records.h"
#include "service/staff/staff_records.h"

namespace tellam::service {

struct RechargeMemberResponse {
    uint64_t ID = 0;
    std::string Nickname;
    std::string Phone;  // in full; the pages mask it for accounts that may not see it
    std::string WechatID;

    static constexpr auto Schema() {
        using R = RechargeMemberResponse;
        namespace v = infra::validator;
        return v::Record<R>("RechargeMemberResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("Nickname", &R::Nickname, "nickname"), v::Field("Phone", &R::Phone, "phone"),
                            v::Field("WechatID", &R::WechatID, "wechatId"));
    }
};

struct RechargeAdminResponse {
    uint64_t ID = 0;
    std::string Username;
    std::string Nickname;

    static constexpr auto Schema() {
        using R = RechargeAdminResponse;
        namespace v = infra::validator;
        return v::Record<R>("RechargeAdminResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("Username", &R::Username, "username"),
                            v::Field("Nickname", &R::Nickname, "nickname"));
    }
};

// Money in fen. The member and operator blocks are zero and empty when their
// rows are not loaded (a deleted member keeps its "memberId"); PayChannel is
// "cash" for a recharge stored without one.
struct RechargeResponse {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    model::RechargeStatus Status;
    uint64_t MemberID = 0;
    RechargeMemberResponse Member;
    uint64_t PackID = 0;
    std::optional<model::RechargePack> Pack;  // null: a custom recharge, or the pack is gone
    int64_t RechargeAmt = 0;
    int64_t GiftAmt = 0;
    model::PayChannel PayChannel;
    int64_t PreBalance = 0;
    int64_t PostBalance = 0;
    std::string Remark;
    std::string CancelRemark;
    uint64_t AdminID = 0;
    RechargeAdminResponse Admin;
    std::optional<RechargeAdminResponse> CancelAdmin;       // null when not loaded
    std::optional<std::vector<GiftGrantResponse>> GiftItems;  // null unless the detail read fills it

    static constexpr auto Schema() {
        using R = RechargeResponse;
        namespace v = infra::validator;
        return v::Record<R>(
            "RechargeResponse", v::Field("ID", &R::ID, "id"), v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
            v::Field("Status", &R::Status, "status"), v::Field("MemberID", &R::MemberID, "memberId"),
            v::Field("Member", &R::Member, "member"), v::Field("PackID", &R::PackID, "packId"),
            v::Field("Pack", &R::Pack, "pack"), v::Field("RechargeAmt", &R::RechargeAmt, "rechargeAmt"),
            v::Field("GiftAmt", &R::GiftAmt, "giftAmt"), v::Field("PayChannel", &R::PayChannel, "payChannel"),
            v::Field("PreBalance", &R::PreBalance, "preBalance"),
            v::Field("PostBalance", &R::PostBalance, "postBalance"), v::Field("Remark", &R::Remark, "remark"),
            v::Field("CancelRemark", &R::CancelRemark, "cancelRemark"), v::Field("AdminID", &R::AdminID, "adminId"),
            v::Field("Admin", &R::Admin, "admin"), v::Field("CancelAdmin", &R::CancelAdmin, "cancelAdmin"),
            v::Field("GiftItems", &R::GiftItems, "giftItems"));
    }
};

// From a recharge with its relations loaded; "giftItems" stays null.
RechargeResponse ToRechargeResponse(const model::Recharge& r);
// The grants of one recharge as its answers list them.
std::vector<GiftGrantResponse> GiftGrantResponses(const std::vector<model::GiftGrant>& grants);

struct RechargeCreateResponse {
    uint64_t ID = 0;
    int64_t PointsAwarded = 0;
    std::vector<GiftGrantResponse> GiftItems;  // empty when none

    static constexpr auto Schema() {
        using R = RechargeCreateResponse;
        namespace v = infra::validator;
        return v::Record<R>("RechargeCreateResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("PointsAwarded", &R::PointsAwarded, "pointsAwarded"),
                            v::Field("GiftItems", &R::GiftItems, "giftItems"));
    }
};

struct RechargeListResponse {
    int64_t Total = 0;
    std::vector<RechargeResponse> List;

    static constexpr auto Schema() {
        using R = RechargeListResponse;
        namespace v = infra::validator;
        return v::Record<R>("RechargeListResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

struct RechargePackListResponse {
    int64_t Total = 0;
    std::vector<model::RechargePack> List;

    static constexpr auto Schema() {
        using R = RechargePackListResponse;
        namespace v = infra::validator;
        return v::Record<R>("RechargePackListResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

// A recharge: a pack, or a custom amount with an optional gift amount. The
// request rules bound both amounts, so that no balance or total can
// overflow whatever a page sends; the service keeps the bounds again for the
// callers that come without those rules.
struct RechargeCreateRequest {
    uint64_t MemberID = 0;
    uint64_t PackID = 0;      // 0: a custom recharge with the amounts below
    int64_t RechargeAmt = 0;  // fen; ignored with a pack
    int64_t GiftAmt = 0;      // fen; ignored with a pack
    model::PayChannel PayChannel{""};  // empty: "cash"
    std::string Remark;                // trimmed
    std::vector<uint64_t> EmployeeIDs;
    std::optional<PrepaidCommissionInput> Commission;
    std::vector<GiftItemInput> GiftItems;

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

struct RechargeCancelRequest {
    uint64_t ID = 0;
    std::string Remark;  // trimmed

    static constexpr auto Schema() {
        using R = RechargeCancelRequest;
        namespace v = infra::validator;
        return v::Record<R>("RechargeCancelRequest", v::Field("ID", &R::ID, "id", "required", "充值记录"),
                            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "撤销原因"));
    }
};

}  // namespace tellam::service
