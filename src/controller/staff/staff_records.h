#pragma once

// The requests and answers of the bound services "EmployeeLevel", "Employee"
// and "EmployeePicker", declared once.

#include <cstdint>
#include <string>
#include <vector>

#include "infra/validator/schema.h"

namespace tellam::controller {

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

struct EmployeeLevelUpdateRequest {
    uint64_t ID = 0;
    std::string Name;
    std::string Desc;

    static constexpr auto Schema() {
        using R = EmployeeLevelUpdateRequest;
        namespace v = infra::validator;
        return v::Record<R>("EmployeeLevelUpdateRequest", v::Field("ID", &R::ID, "id", "required", "职级"),
                            v::Field("Name", &R::Name, "name", "required,max=20", "职级名称"),
                            v::Field("Desc", &R::Desc, "desc", "omitempty,max=255", "说明"));
    }
};

struct EmployeeLevelResponse {
    uint64_t ID = 0;
    std::string CreatedAt;  // RFC 3339
    std::string UpdatedAt;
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

struct EmployeeListRequest {
    int64_t Page = 0;      // 0 with a page size: the first page
    int64_t PageSize = 0;  // 0: every matching employee
    std::string Keyword;
    uint64_t LevelID = 0;  // 0: any level
    std::string Status;    // "": any status

    static constexpr auto Schema() {
        using R = EmployeeListRequest;
        namespace v = infra::validator;
        return v::Record<R>("EmployeeListRequest", v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
                            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
                            v::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "搜索关键词"),
                            v::Field("LevelID", &R::LevelID, "levelId", "", "职级"),
                            v::Field("Status", &R::Status, "status", "omitempty,oneof=active inactive", "状态"));
    }
};

struct EmployeeCreateRequest {
    std::string Name;
    uint64_t LevelID = 0;  // 0: the default level
    std::string Phone;
    std::string Status;  // "": active
    std::string Remark;

    static constexpr auto Schema() {
        using R = EmployeeCreateRequest;
        namespace v = infra::validator;
        return v::Record<R>("EmployeeCreateRequest", v::Field("Name", &R::Name, "name", "required,max=20", "姓名"),
                            v::Field("LevelID", &R::LevelID, "levelId", "", "职级"),
                            v::Field("Phone", &R::Phone, "phone", "omitempty,phone", "手机号"),
                            v::Field("Status", &R::Status, "status", "omitempty,oneof=active inactive", "状态"),
                            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"));
    }
};

struct EmployeeUpdateRequest {
    uint64_t ID = 0;
    std::string Name;
    uint64_t LevelID = 0;  // 0: the default level, not the current one
    std::string Phone;
    std::string Status;  // "": unchanged
    std::string Remark;

    static constexpr auto Schema() {
        using R = EmployeeUpdateRequest;
        namespace v = infra::validator;
        return v::Record<R>("EmployeeUpdateRequest", v::Field("ID", &R::ID, "id", "required", "员工"),
                            v::Field("Name", &R::Name, "name", "required,max=20", "姓名"),
                            v::Field("LevelID", &R::LevelID, "levelId", "", "职级"),
                            v::Field("Phone", &R::Phone, "phone", "omitempty,phone", "手机号"),
                            v::Field("Status", &R::Status, "status", "omitempty,oneof=active inactive", "状态"),
                            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"));
    }
};

struct EmployeeUpdateStatusRequest {
    uint64_t ID = 0;
    std::string Status;

    static constexpr auto Schema() {
        using R = EmployeeUpdateStatusRequest;
        namespace v = infra::validator;
        return v::Record<R>("EmployeeUpdateStatusRequest", v::Field("ID", &R::ID, "id", "required", "员工"),
                            v::Field("Status", &R::Status, "status", "required,oneof=active inactive", "状态"));
    }
};

struct EmployeeResponse {
    uint64_t ID = 0;
    std::string CreatedAt;  // RFC 3339
    std::string UpdatedAt;
    std::string Name;
    uint64_t LevelID = 0;
    std::string LevelName;
    std::string Phone;
    std::string Status;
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

struct EmployeePickerOpenRequest {
    std::string RequestID;
    std::string Opener;
    std::vector<uint64_t> EmployeeIDs;

    static constexpr auto Schema() {
        using R = EmployeePickerOpenRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "EmployeePickerOpenRequest",
            v::Field("RequestID", &R::RequestID, "requestId", "required,max=64,alphanum", "选择请求标识"),
            v::Field("Opener", &R::Opener, "opener", "required,max=64", "调用方窗口"),
            v::Field("EmployeeIDs", &R::EmployeeIDs, "employeeIds", "dive,min=1", "已选员工"));
    }
};

}  // namespace tellam::controller
