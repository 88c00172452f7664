#pragma once

// The requests of the bound services "EmployeeLevel", "Employee" and
// "EmployeePicker" that only the controllers decode; the rest, and the
// answers, are the services' (service/staff/staff_records.h).

#include <cstdint>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"
#include "service/staff/staff_records.h"

namespace tellam::controller {

// The level's id, then the fields of a new level.
struct EmployeeLevelUpdateRequest : service::EmployeeLevelCreateRequest {
    uint64_t ID = 0;

    static constexpr auto Schema() {
        using R = EmployeeLevelUpdateRequest;
        namespace v = infra::validator;
        return v::Record<R>("EmployeeLevelUpdateRequest", v::Field("ID", &R::ID, "id", "required", "职级"),
                            v::Embed<service::EmployeeLevelCreateRequest>("EmployeeLevelCreateRequest"));
    }
};

// The employee's id, then the fields of a new employee: level 0 is the
// default level, not the current one, and an empty status keeps the stored.
struct EmployeeUpdateRequest : service::EmployeeCreateRequest {
    uint64_t ID = 0;

    static constexpr auto Schema() {
        using R = EmployeeUpdateRequest;
        namespace v = infra::validator;
        return v::Record<R>("EmployeeUpdateRequest", v::Field("ID", &R::ID, "id", "required", "员工"),
                            v::Embed<service::EmployeeCreateRequest>("EmployeeCreateRequest"));
    }
};

struct EmployeeUpdateStatusRequest {
    uint64_t ID = 0;
    model::EmployeeStatus Status{""};

    static constexpr auto Schema() {
        using R = EmployeeUpdateStatusRequest;
        namespace v = infra::validator;
        return v::Record<R>("EmployeeUpdateStatusRequest", v::Field("ID", &R::ID, "id", "required", "员工"),
                            v::Field("Status", &R::Status, "status", "required,oneof", "状态"));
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
