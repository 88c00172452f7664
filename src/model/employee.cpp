/*
 * Maps the employees to their table and to JSON through one layout built on first use. The name is
 * stored with its pinyin and initials, so that a search can match any of the three.
 */
#include "model/employee.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<Employee>;

const RecordLayout<Employee>& Employee::Layout() {
    static const RecordLayout<Employee> layout = [] {
        RecordLayout<Employee> s("employees");
        // No unique key covers the name, so two employees may share one. Leaving the shop is a
        // status and deletion a separate mark, so a row can say that someone has left without
        // being deleted. `level_id` is indexed for finding the employees of a level.
        s.Id(&Employee::ID)
            .CreatedAt(&Employee::CreatedAt)
            .UpdatedAt(&Employee::UpdatedAt)
            .DeletedAt(&Employee::DeletedAt, "删除标记")
            .Col(&Employee::Name, "name", Varchar(20).NotNull().Comment("姓名"))
            .Col(&Employee::NamePinyin, "name_pinyin",
                 Varchar(500).NotNull().DefaultText("").Comment("姓名全拼(小写去分隔)，供拼音检索"))
            .Col(&Employee::NameInitial, "name_initial",
                 Varchar(100).NotNull().DefaultText("").Comment("姓名拼音首字母(小写)，供拼音检索"))
            .Col(&Employee::LevelID, "level_id", Uint64().NotNull().Comment("职级ID"))
            .Indexed()
            .Col(&Employee::Phone, "phone", Varchar(20).Comment("手机号"))
            .Col(&Employee::Status, "status",
                 Varchar(20).NotNull().DefaultText("active").Comment("状态(在职/离职)"))
            .Col(&Employee::Remark, "remark", Varchar(255).Comment("备注"));
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const Employee& r) { j = Employee::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, Employee& r) { Employee::Layout().FromJson(j, r); }

}  // namespace tellam::model
