#pragma once

// The requests and answers of the bound service "Member", declared once.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controller/member/member_level_records.h"
#include "infra/validator/schema.h"
#include "model/member.h"

namespace tellam::controller {

struct MemberListRequest {
    int64_t Page = 0;      // 0: the first page
    int64_t PageSize = 0;  // 0: ten rows
    std::string Keyword;
    uint64_t LevelID = 0;  // 0: every level

    static constexpr auto Schema() {
        using R = MemberListRequest;
        namespace v = infra::validator;
        return v::Record<R>("MemberListRequest", v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
                            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
                            v::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "搜索关键词"),
                            v::Field("LevelID", &R::LevelID, "levelId", "omitempty,min=1", "等级"));
    }
};

struct MemberCreateRequest {
    std::string Nickname;
    std::string Phone;
    std::string WechatID;
    std::string Gender;    // empty: "secret"
    std::string Birthday;  // "YYYY-MM-DD" or empty
    uint64_t LevelID = 0;
    std::string Remark;

    static constexpr auto Schema() {
        using R = MemberCreateRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "MemberCreateRequest", v::Field("Nickname", &R::Nickname, "nickname", "omitempty,max=50", "昵称"),
            v::Field("Phone", &R::Phone, "phone", "required,phone", "手机号"),
            v::Field("WechatID", &R::WechatID, "wechatId", "omitempty,max=50", "微信"),
            v::Field("Gender", &R::Gender, "gender", "omitempty,oneof=male female secret", "性别"),
            v::Field("Birthday", &R::Birthday, "birthday", "omitempty,datetime=YYYY-MM-DD", "生日"),
            v::Field("LevelID", &R::LevelID, "levelId", "required", "等级"),
            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"));
    }
};

// The five profile fields, all replaced at once.
struct MemberUpdateProfileRequest {
    uint64_t ID = 0;
    std::string Nickname;
    std::string Phone;
    std::string WechatID;
    std::string Gender;
    std::string Birthday;

    static constexpr auto Schema() {
        using R = MemberUpdateProfileRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "MemberUpdateProfileRequest", v::Field("ID", &R::ID, "id", "required", "会员"),
            v::Field("Nickname", &R::Nickname, "nickname", "omitempty,max=50", "昵称"),
            v::Field("Phone", &R::Phone, "phone", "required,phone", "手机号"),
            v::Field("WechatID", &R::WechatID, "wechatId", "omitempty,max=50", "微信"),
            v::Field("Gender", &R::Gender, "gender", "omitempty,oneof=male female secret", "性别"),
            v::Field("Birthday", &R::Birthday, "birthday", "omitempty,datetime=YYYY-MM-DD", "生日"));
    }
};

struct MemberUpdateRemarkRequest {
    uint64_t ID = 0;
    std::string Remark;

    static constexpr auto Schema() {
        using R = MemberUpdateRemarkRequest;
        namespace v = infra::validator;
        return v::Record<R>("MemberUpdateRemarkRequest", v::Field("ID", &R::ID, "id", "required", "会员"),
                            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"));
    }
};

struct MemberUpdateLevelRequest {
    uint64_t ID = 0;
    uint64_t LevelID = 0;

    static constexpr auto Schema() {
        using R = MemberUpdateLevelRequest;
        namespace v = infra::validator;
        return v::Record<R>("MemberUpdateLevelRequest", v::Field("ID", &R::ID, "id", "required", "会员"),
                            v::Field("LevelID", &R::LevelID, "levelId", "required", "等级"));
    }
};

// A member as the pages show it. Contact data is sent in full; the pages
// mask it for accounts that may not see it.
struct MemberInfoResponse {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};
    std::string Nickname;
    std::string Phone;
    std::string WechatID;
    std::string Gender;
    std::string Birthday;  // "YYYY-MM-DD", or empty without one
    uint64_t LevelID = 0;
    MemberLevelResponse Level;  // all zero when the level is gone
    std::string Remark;
    int64_t Balance = 0;
    int64_t TotalRecharge = 0;
    int64_t TotalGift = 0;
    int64_t Points = 0;
    std::optional<std::chrono::system_clock::time_point> LastRechargeAt;
    std::optional<std::chrono::system_clock::time_point> LastConsumeAt;
    int64_t ConsumeCount = 0;  // filled by the list only

    static MemberInfoResponse Of(const model::Member& m);

    static constexpr auto Schema() {
        using R = MemberInfoResponse;
        namespace v = infra::validator;
        return v::Record<R>(
            "MemberInfoResponse", v::Field("ID", &R::ID, "id"), v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
            v::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"), v::Field("Nickname", &R::Nickname, "nickname"),
            v::Field("Phone", &R::Phone, "phone"), v::Field("WechatID", &R::WechatID, "wechatId"),
            v::Field("Gender", &R::Gender, "gender"), v::Field("Birthday", &R::Birthday, "birthday"),
            v::Field("LevelID", &R::LevelID, "levelId"), v::Field("Level", &R::Level, "level"),
            v::Field("Remark", &R::Remark, "remark"), v::Field("Balance", &R::Balance, "balance"),
            v::Field("TotalRecharge", &R::TotalRecharge, "totalRecharge"),
            v::Field("TotalGift", &R::TotalGift, "totalGift"), v::Field("Points", &R::Points, "points"),
            v::Field("LastRechargeAt", &R::LastRechargeAt, "lastRechargeAt"),
            v::Field("LastConsumeAt", &R::LastConsumeAt, "lastConsumeAt"),
            v::Field("ConsumeCount", &R::ConsumeCount, "consumeCount"));
    }
};

struct MemberListResponse {
    int64_t Total = 0;
    std::vector<MemberInfoResponse> List;

    static constexpr auto Schema() {
        using R = MemberListResponse;
        namespace v = infra::validator;
        return v::Record<R>("MemberListResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

struct MemberRecordCountsResponse {
    int64_t Bills = 0;
    int64_t Recharges = 0;
    int64_t Withdrawals = 0;
    int64_t Trades = 0;
    int64_t Points = 0;

    bool operator==(const MemberRecordCountsResponse&) const = default;

    static constexpr auto Schema() {
        using R = MemberRecordCountsResponse;
        namespace v = infra::validator;
        return v::Record<R>("MemberRecordCountsResponse", v::Field("Bills", &R::Bills, "bills"),
                            v::Field("Recharges", &R::Recharges, "recharges"),
                            v::Field("Withdrawals", &R::Withdrawals, "withdrawals"),
                            v::Field("Trades", &R::Trades, "trades"), v::Field("Points", &R::Points, "points"));
    }
};

}  // namespace tellam::controller
