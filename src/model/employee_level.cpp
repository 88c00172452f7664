/*
 * Builds the single column layout for employee levels and sends both JSON directions through it,
 * so table and JSON share one description.
 */
#include "model/employee_level.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

// Explicit instantiation: the template's members are generated in this source file.
template class RecordLayout<EmployeeLevel>;

const RecordLayout<EmployeeLevel>& EmployeeLevel::Layout() {
    // Built once, on the first call and thread-safely; later calls return the same object.
    static const RecordLayout<EmployeeLevel> layout = [] {
        RecordLayout<EmployeeLevel> s("employee_levels");
        s.Id(&EmployeeLevel::ID)
            .CreatedAt(&EmployeeLevel::CreatedAt)
            .UpdatedAt(&EmployeeLevel::UpdatedAt)
            .Col(&EmployeeLevel::Name, "name", Varchar(20).NotNull().Comment("职级名称"))
            .Unique("idx_employee_levels_name", {"name"})
            .Col(&EmployeeLevel::Desc, "desc", Varchar(255).Comment("说明"));
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const EmployeeLevel& r) { j = EmployeeLevel::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, EmployeeLevel& r) { EmployeeLevel::Layout().FromJson(j, r); }

}  // namespace tellam::model
