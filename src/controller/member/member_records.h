#pragma once

// The requests of the bound service "Member", declared once; its answers
// are the member service's (service/member/member_records.h).

#include <cstdint>
#include <string>

#include "infra/validator/schema.h"
#include "model/enums.h"
#include "service/member/member_records.h"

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
    model::Gender Gender{""};  // empty: "secret"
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
            v::Field("Gender", &R::Gender, "gender", "omitempty,oneof", "性别"),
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
    model::Gender Gender{""};
    std::string Birthday;

    static constexpr auto Schema() {
        using R = MemberUpdateProfileRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "MemberUpdateProfileRequest", v::Field("ID", &R::ID, "id", "required", "会员"),
            v::Field("Nickname", &R::Nickname, "nickname", "omitempty,max=50", "昵称"),
            v::Field("Phone", &R::Phone, "phone", "required,phone", "手机号"),
            v::Field("WechatID", &R::WechatID, "wechatId", "omitempty,max=50", "微信"),
            v::Field("Gender", &R::Gender, "gender", "omitempty,oneof", "性别"),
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

struct MemberExportRequest {
    std::string Keyword;
    uint64_t LevelID = 0;  // 0: every level

    static constexpr auto Schema() {
        using R = MemberExportRequest;
        namespace v = infra::validator;
        return v::Record<R>("MemberExportRequest",
                            v::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "搜索关键词"),
                            v::Field("LevelID", &R::LevelID, "levelId", "omitempty,min=1", "等级"));
    }
};

using service::MemberExportResponse;
using service::MemberFileResult;
using service::MemberImportFailure;
using service::MemberImportResponse;
using service::MemberInfoResponse;
using service::MemberListResponse;
using service::MemberRecordCountsResponse;

}  // namespace tellam::controller
