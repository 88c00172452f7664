/*
 * Defines the records that carry member and level data between the pages and the member services.
 * Each has a constexpr Schema() that ties its C++ members to the names used outside; in requests
 * most fields also get a rule string and a label, while answers give names only. A field and its
 * Schema() entry must be changed together, as nothing here derives one from the other. The two Of
 * functions turn stored models into answers, and a member answer nests a level answer.
 */
#pragma once

// The answers of the bound services "Member" and "MemberLevel", the
// requests the member service takes as they are, and the level list the
// editor saves, declared once: the member services return the answers and
// the pages read them as they are.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"
#include "model/member.h"
#include "model/member_level.h"
#include "repository/member/member_repository.h"

namespace tellam::service {

// The filters of the member export, which are also the list's: the first
// filters of the member query, which the service takes as it is. The
// query's other filters (the connector's) stay empty.
struct MemberExportRequest : repository::MemberQuery {
    // Lists only the two filters a page may send. The remaining MemberQuery members are still in
    // the object by inheritance but are not named in the schema.
    static constexpr auto Schema() {
        using R = MemberExportRequest;
        namespace v = infra::validator;
        // Both fields are inherited, so &R::Keyword has the type of a pointer to a member of the
        // base, not of R. Field and Record have to accept that.
        return v::Record<R>("MemberExportRequest",
                            v::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "搜索关键词"),
                            v::Field("LevelID", &R::LevelID, "levelId", "omitempty,min=1", "等级"));
    }
};

// A page of the list: page 0 is the first, page size 0 ten rows, level 0
// every level.
struct MemberListRequest : MemberExportRequest {
    // With omitempty a 0 passes although min is 1, which leaves room for the defaults; a page size
    // of 100 passes and 101 does not. Embedding the export schema keeps the filter rules in one
    // place for the list and the export.
    static constexpr auto Schema() {
        using R = MemberListRequest;
        namespace v = infra::validator;
        return v::Record<R>("MemberListRequest", v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
                            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
                            v::Embed<MemberExportRequest>("MemberExportRequest"));
    }
};

// A new member needs a phone and a level; the other fields may stay empty.
struct MemberCreateRequest {
    std::string Nickname;
    std::string Phone;
    std::string WechatID;
    model::Gender Gender{""};  // empty: "secret"
    std::string Birthday;  // "YYYY-MM-DD" or empty
    // The default 0 counts as missing under the required rule, so a form that forgets the level is
    // refused.
    uint64_t LevelID = 0;
    std::string Remark;

    // Empty gender and birthday pass because of omitempty; a birthday that is given must have the
    // year-month-day form.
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
    // Picks the member and is not itself one of the replaced fields; 0 fails the required rule.
    uint64_t ID = 0;
    // Since the profile is replaced as a whole, a caller must send back the values it wants to
    // keep: an empty nickname is stored as empty, not skipped. Level and remark are not part of
    // this request.
    std::string Nickname;
    std::string Phone;
    std::string WechatID;
    model::Gender Gender{""};  // empty: "secret"
    std::string Birthday;

    // These rules match those of the create request for the same fields; change both together, or
    // a member could be created that its own profile form refuses.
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

// One level as the editor sends it; id 0 for a new one.
struct MemberLevelItem {
    // An id that is no longer stored, or one already used earlier in the same list, also ends up
    // as a new level.
    uint64_t ID = 0;
    // Must be unique within the list, which a rule on one field cannot check; ValidateLevels does
    // that.
    std::string Name;
    // In thousandths of a 折: 10000 is 10折 and 9500 is 9.5折, so a smaller number is a larger
    // reduction. The default 0 is out of range, so an unset discount is refused.
    int64_t Discount = 0;
    std::string Desc;

    static constexpr auto Schema() {
        using R = MemberLevelItem;
        namespace v = infra::validator;
        // The id has no rule because 0 is a valid value. The discount has no omitempty for the
        // opposite reason: 0 must fail. There is no sort field, as the place in the list gives the
        // order.
        return v::Record<R>("MemberLevelItem", v::Field("ID", &R::ID, "id", "", "等级ID"),
                            v::Field("Name", &R::Name, "name", "required,max=50", "名称"),
                            v::Field("Discount", &R::Discount, "discount", "min=1,max=10000", "折扣"),
                            v::Field("Desc", &R::Desc, "desc", "omitempty,max=255", "描述"));
    }
};

// Carries no sort value, so a reader must keep the order in which the levels arrive.
struct MemberLevelResponse {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};
    std::string Name;
    int64_t Discount = 0;
    std::string Desc;

    // Used for stored levels both when listing and after a save, so the two answers have the same
    // form.
    static MemberLevelResponse Of(const model::MemberLevel& l);

    static constexpr auto Schema() {
        using R = MemberLevelResponse;
        namespace v = infra::validator;
        return v::Record<R>("MemberLevelResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
                            v::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"), v::Field("Name", &R::Name, "name"),
                            v::Field("Discount", &R::Discount, "discount"), v::Field("Desc", &R::Desc, "desc"));
    }
};

// Levels holds the list as read back after the write, so new levels have their real ids. Warnings
// come with a save that has already happened; to show them beforehand, use Check.
struct MemberLevelSaveResponse {
    std::vector<MemberLevelResponse> Levels;
    std::vector<std::string> Warnings;

    static constexpr auto Schema() {
        using R = MemberLevelSaveResponse;
        namespace v = infra::validator;
        return v::Record<R>("MemberLevelSaveResponse", v::Field("Levels", &R::Levels, "levels"),
                            v::Field("Warnings", &R::Warnings, "warnings"));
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
    model::Gender Gender;
    std::string Birthday;  // "YYYY-MM-DD", or empty without one
    // Can name a level that no longer exists, so look at Level.ID to learn whether there is level
    // data to show.
    uint64_t LevelID = 0;
    MemberLevelResponse Level;  // all zero when the level is gone
    std::string Remark;
    int64_t Balance = 0;
    int64_t TotalRecharge = 0;
    int64_t TotalGift = 0;
    int64_t Points = 0;
    // Empty when there is no such time, which a plain time_point could not tell apart from its
    // zero value.
    std::optional<std::chrono::system_clock::time_point> LastRechargeAt;
    std::optional<std::chrono::system_clock::time_point> LastConsumeAt;
    // A 0 in another answer therefore does not mean that the member never consumed.
    int64_t ConsumeCount = 0;  // filled by the list only

    // Takes the member alone, so data held outside that model has to be added by the caller
    // afterwards.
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

// Total is sent beside the rows because a page is limited to 100 of them, so the size of List
// cannot stand in for it.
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

    // Defaulted, so it compares all five counts and will take in a field added later.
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

// The member workbooks: the export, the import template and the import.

struct MemberExportResponse {
    int64_t Count = 0;
    std::string Path{};
    // A flag in a normal answer, which lets a caller tell a cancelled export from a failed one.
    bool Canceled = false;

    static constexpr auto Schema() {
        using R = MemberExportResponse;
        namespace v = infra::validator;
        return v::Record<R>("MemberExportResponse", v::Field("Count", &R::Count, "count"),
                            v::Field("Path", &R::Path, "path"), v::Field("Canceled", &R::Canceled, "canceled"));
    }
};

// Also what SaveImportTemplate returns, with no count since a template holds no members.
struct MemberFileResult {
    std::string Path{};
    bool Canceled = false;

    static constexpr auto Schema() {
        using R = MemberFileResult;
        namespace v = infra::validator;
        return v::Record<R>("MemberFileResult", v::Field("Path", &R::Path, "path"),
                            v::Field("Canceled", &R::Canceled, "canceled"));
    }
};

struct MemberImportFailure {
    // The row number in the sheet, where the headers take row 1, so the first member is row 2 and
    // a user can find the line directly.
    int64_t Row = 0;
    std::string Phone;
    std::string Reason;

    bool operator==(const MemberImportFailure&) const = default;

    static constexpr auto Schema() {
        using R = MemberImportFailure;
        namespace v = infra::validator;
        return v::Record<R>("MemberImportFailure", v::Field("Row", &R::Row, "row"),
                            v::Field("Phone", &R::Phone, "phone"), v::Field("Reason", &R::Reason, "reason"));
    }
};

// Describes the import and its report separately. Of seven rows with three members created, Total
// is 7, Success 3 and Failed 4, whatever becomes of the report.
struct MemberImportResponse {
    int64_t Total = 0;
    int64_t Success = 0;
    int64_t Failed = 0;
    bool Canceled = false;
    // Separate from Canceled because the report is written from a finished run: declining it
    // leaves the imported members in place, and the counts above still hold.
    bool ReportCanceled = false;
    std::string ReportPath{};
    std::vector<MemberImportFailure> Failures{};  // empty, never null, when none failed

    static constexpr auto Schema() {
        using R = MemberImportResponse;
        namespace v = infra::validator;
        return v::Record<R>("MemberImportResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("Success", &R::Success, "success"), v::Field("Failed", &R::Failed, "failed"),
                            v::Field("Canceled", &R::Canceled, "canceled"),
                            v::Field("ReportCanceled", &R::ReportCanceled, "reportCanceled"),
                            v::Field("ReportPath", &R::ReportPath, "reportPath"),
                            v::Field("Failures", &R::Failures, "failures"));
    }
};

}  // namespace tellam::service
