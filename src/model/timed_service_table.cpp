/*
 * Builds the column layout of timed_service_tables once, on first use, and converts a table record
 * to and from JSON through that same layout.
 */
#include "model/timed_service_table.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<TimedServiceTable>;

const RecordLayout<TimedServiceTable>& TimedServiceTable::Layout() {
    static const RecordLayout<TimedServiceTable> layout = [] {
        RecordLayout<TimedServiceTable> s("timed_service_tables");
        // The unique index pairs the name with the deletion mark: two live rows named A1 both
        // carry 0 and collide, while a deleted A1 with a unix time there leaves the name free for
        // a new row.
        s.Id(&TimedServiceTable::ID)
            .CreatedAt(&TimedServiceTable::CreatedAt)
            .UpdatedAt(&TimedServiceTable::UpdatedAt)
            .DeletedAt(&TimedServiceTable::DeletedAt, "删除标记(unix秒,0=未删除)")
            .Col(&TimedServiceTable::Name, "name", Varchar(50).NotNull().Comment("桌台名称"))
            .Col(&TimedServiceTable::Remark, "remark", Varchar(255).Comment("备注"))
            .Col(&TimedServiceTable::Sort, "sort", Int64().Default("0").Comment("排序号"))
            .Unique("udx_timed_service_table_name", {"deleted_at", "name"});
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const TimedServiceTable& r) { j = TimedServiceTable::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, TimedServiceTable& r) { TimedServiceTable::Layout().FromJson(j, r); }

}  // namespace tellam::model
