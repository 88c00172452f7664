#pragma once

// The records of the staff screens: the employee levels, the employees and
// the commission presets, and the commission settings a sale or a stored
// trade is given, as the pages (and every other client of these services)
// send and read them. Each declares its JSON keys and rules once.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"

namespace tellam::service {

struct EmployeeLevelCreateRequest {
    std::string Name;
    std::string Desc;

    static constexpr auto Schema() {
        using R = EmployeeLevelCreateRequest;
        namespace v = infra::validator;
        return v::Record<R>("EmployeeLevelCreateRequest",
                            v::Field("Name", &R::Name, "name", "required,max=20", "职级名称"),
                            v::Field("Desc", &R::Desc, "desc", "omitempty,max=255", "说明"));
    }
};

struct EmployeeLevelResponse {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};
    std::string Name;
    std::string Desc;
    bool IsDefault = false;  // the level new employees get; never removed

    static constexpr auto Schema() {
        using R = EmployeeLevelResponse;
        namespace v = infra::validator;
        return v::Record<R>("EmployeeLevelResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
                            v::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"), v::Field("Name", &R::Name, "name"),
                            v::Field("Desc", &R::Desc, "desc"), v::Field("IsDefault", &R::IsDefault, "isDefault"));
    }
};

// Filters of the employee list; zero values filter nothing.
struct EmployeeListRequest {
    int64_t Page = 0;      // 0 with a page size: the first page
    int64_t PageSize = 0;  // 0 or less: every matching employee
    std::string Keyword;
    uint64_t LevelID = 0;                // 0: any level
    model::EmployeeStatus Status{""};    // empty: any status

    static constexpr auto Schema() {
        using R = EmployeeListRequest;
        namespace v = infra::validator;
        return v::Record<R>("EmployeeListRequest", v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
                            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
                            v::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "搜索关键词"),
                            v::Field("LevelID", &R::LevelID, "levelId", "", "职级"),
                            v::Field("Status", &R::Status, "status", "omitempty,oneof", "状态"));
    }
};

// A new employee; an edit sends the same fields for the employee it names.
struct EmployeeCreateRequest {
    std::string Name;
    uint64_t LevelID = 0;  // 0: the default level
    std::string Phone;
    model::EmployeeStatus Status{""};  // create: empty is "active"; update: empty keeps the stored one
    std::string Remark;

    static constexpr auto Schema() {
        using R = EmployeeCreateRequest;
        namespace v = infra::validator;
        return v::Record<R>("EmployeeCreateRequest", v::Field("Name", &R::Name, "name", "required,max=20", "姓名"),
                            v::Field("LevelID", &R::LevelID, "levelId", "", "职级"),
                            v::Field("Phone", &R::Phone, "phone", "omitempty,phone", "手机号"),
                            v::Field("Status", &R::Status, "status", "omitempty,oneof", "状态"),
                            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"));
    }
};

struct EmployeeResponse {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};
    std::string Name;
    uint64_t LevelID = 0;
    // The level's name when it has one, else "职级#<id>" for a level that is
    // gone, else empty.
    std::string LevelName;
    std::string Phone;
    model::EmployeeStatus Status;
    std::string Remark;
    std::string NamePinyin;
    std::string NameInitial;

    static constexpr auto Schema() {
        using R = EmployeeResponse;
        namespace v = infra::validator;
        return v::Record<R>(
            "EmployeeResponse", v::Field("ID", &R::ID, "id"), v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
            v::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"), v::Field("Name", &R::Name, "name"),
            v::Field("LevelID", &R::LevelID, "levelId"), v::Field("LevelName", &R::LevelName, "levelName"),
            v::Field("Phone", &R::Phone, "phone"), v::Field("Status", &R::Status, "status"),
            v::Field("Remark", &R::Remark, "remark"), v::Field("NamePinyin", &R::NamePinyin, "namePinyin"),
            v::Field("NameInitial", &R::NameInitial, "nameInitial"));
    }
};

struct EmployeeListResponse {
    int64_t Total = 0;
    std::vector<EmployeeResponse> List;

    static constexpr auto Schema() {
        using R = EmployeeListResponse;
        namespace v = infra::validator;
        return v::Record<R>("EmployeeListResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

struct CommissionPresetCreateRequest {
    model::CommissionPresetType Type;
    int64_t Value = 0;  // fen or basis points, by type

    static constexpr auto Schema() {
        using R = CommissionPresetCreateRequest;
        namespace v = infra::validator;
        return v::Record<R>("CommissionPresetCreateRequest",
                            v::Field("Type", &R::Type, "type", "required,oneof", "预设类型"),
                            v::Field("Value", &R::Value, "value", "required", "预设值"));
    }
};

struct CommissionPresetResponse {
    uint64_t ID = 0;
    model::CommissionPresetType Type;
    int64_t Value = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};

    static constexpr auto Schema() {
        using R = CommissionPresetResponse;
        namespace v = infra::validator;
        return v::Record<R>("CommissionPresetResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("Type", &R::Type, "type"), v::Field("Value", &R::Value, "value"),
                            v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
                            v::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"));
    }
};

// One employee's part of a commission, in basis points of the whole.
struct CommissionShareInput {
    uint64_t EmployeeID = 0;
    int64_t ShareBp = 0;

    static constexpr auto Schema() {
        using R = CommissionShareInput;
        namespace v = infra::validator;
        return v::Record<R>("PrepaidCommissionShareInput",
                            v::Field("EmployeeID", &R::EmployeeID, "employeeId", "required,min=1", "员工"),
                            v::Field("ShareBp", &R::ShareBp, "shareBp", "min=0,max=10000", "分成比例"));
    }
};

// The commission a checkout, recharge or card opening brings along, as the
// page that enters the sale sends it.
struct PrepaidCommissionInput {
    model::CommissionPerformanceMode PerformanceMode;
    int64_t PerformanceAmount = 0;  // fen; with "specified"
    model::CommissionMode CommissionMode;
    int64_t CommissionRateBp = 0;  // with "ratio"
    int64_t FixedAmount = 0;       // fen; with "fixed"
    std::vector<CommissionShareInput> Shares;

    static constexpr auto Schema() {
        using R = PrepaidCommissionInput;
        namespace v = infra::validator;
        return v::Record<R>(
            "PrepaidCommissionInput",
            v::Field("PerformanceMode", &R::PerformanceMode, "performanceMode", "required,oneof", "业绩金额口径"),
            v::Field("PerformanceAmount", &R::PerformanceAmount, "performanceAmount", "omitempty,min=1,max=10000000",
                     "指定业绩金额"),
            v::Field("CommissionMode", &R::CommissionMode, "commissionMode", "required,oneof", "提成算法"),
            v::Field("CommissionRateBp", &R::CommissionRateBp, "commissionRateBp", "omitempty,min=1,max=10000",
                     "提成比例"),
            v::Field("FixedAmount", &R::FixedAmount, "fixedAmount", "omitempty,min=1,max=10000000", "提成金额"),
            v::Field("Shares", &R::Shares, "shares", "omitempty,max=20,dive", "员工分成"));
    }
};

// What planning is asked: the employees as the request named them and the
// commission settings. Every commission request carries these; the trade or
// the amount of the sale being entered comes on top.
struct CommissionInput {
    std::vector<uint64_t> EmployeeIDs;
    model::CommissionMode CommissionMode;
    model::CommissionPerformanceMode PerformanceMode;
    int64_t PerformanceAmount = 0;  // fen, with "specified"
    int64_t CommissionRateBp = 0;   // with "ratio"
    int64_t FixedAmount = 0;        // fen, with "fixed"
    std::vector<CommissionShareInput> Shares;

    // The draft with the sale's own employee list.
    static CommissionInput FromPrepaid(const std::vector<uint64_t>& employeeIDs, const PrepaidCommissionInput& p);

    static constexpr auto Schema() {
        using R = CommissionInput;
        namespace v = infra::validator;
        return v::Record<R>(
            "CommissionSettingsFields",
            v::Field("EmployeeIDs", &R::EmployeeIDs, "employeeIds", "omitempty,max=20,unique,dive,min=1", "业绩归属"),
            v::Field("CommissionMode", &R::CommissionMode, "commissionMode", "required,oneof", "提成算法"),
            v::Field("PerformanceMode", &R::PerformanceMode, "performanceMode", "required,oneof", "业绩金额口径"),
            v::Field("PerformanceAmount", &R::PerformanceAmount, "performanceAmount", "omitempty,min=1,max=10000000",
                     "指定业绩金额"),
            v::Field("CommissionRateBp", &R::CommissionRateBp, "commissionRateBp", "omitempty,min=1,max=10000",
                     "提成比例"),
            v::Field("FixedAmount", &R::FixedAmount, "fixedAmount", "omitempty,min=1,max=10000000", "固定提成金额"),
            v::Field("Shares", &R::Shares, "shares", "omitempty,max=20,dive", "员工分成"));
    }
};

}  // namespace tellam::service
