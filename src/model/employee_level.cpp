#include "model/employee_level.h"

namespace tellam::model {

const RecordSpec<EmployeeLevel>& EmployeeLevel::Spec() {
    static const RecordSpec<EmployeeLevel> spec = [] {
        RecordSpec<EmployeeLevel> s("employee_levels");
        s.Id(&EmployeeLevel::ID)
            .CreatedAt(&EmployeeLevel::CreatedAt)
            .UpdatedAt(&EmployeeLevel::UpdatedAt)
            .Col(&EmployeeLevel::Name, "name", Varchar(20).NotNull().Comment("职级名称"))
            .Unique("idx_employee_levels_name", {"name"})
            .Col(&EmployeeLevel::Desc, "desc", Varchar(255).Comment("说明"));
        return s;
    }();
    return spec;
}

void to_json(nlohmann::json& j, const EmployeeLevel& r) { j = EmployeeLevel::Spec().ToJson(r); }
void from_json(const nlohmann::json& j, EmployeeLevel& r) { EmployeeLevel::Spec().FromJson(j, r); }

}  // namespace tellam::model
