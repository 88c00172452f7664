/*
 * Lays out the member_levels table and converts levels to and from JSON by the same column list.
 * The layout is a function-local static, so concurrent first callers still build it once.
 */
#include "model/member_level.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<MemberLevel>;

const RecordLayout<MemberLevel>& MemberLevel::Layout() {
    static const RecordLayout<MemberLevel> layout = [] {
        RecordLayout<MemberLevel> s("member_levels");
        // An older table's score is copied into sort and then dropped, after the table migration
        // has added sort. Discount is the share still paid: 8500 means 85% of the price.
        s.Id(&MemberLevel::ID)
            .CreatedAt(&MemberLevel::CreatedAt)
            .UpdatedAt(&MemberLevel::UpdatedAt)
            .Col(&MemberLevel::Name, "name", Varchar(50).NotNull().Comment("名称"))
            .Unique("idx_member_levels_name", {"name"})
            .Col(&MemberLevel::Sort, "sort",
                 Int64().NotNull().Comment("档位顺序(低到高)，由编辑器按排列自动编号，非升级门槛"))
            .Col(&MemberLevel::Discount, "discount",
                 Int64().NotNull().Default("10000").Comment("折扣(万分比)，10000表示无折扣"))
            .Col(&MemberLevel::Desc, "desc", Varchar(255).Comment("描述"));
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const MemberLevel& r) { j = MemberLevel::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, MemberLevel& r) { MemberLevel::Layout().FromJson(j, r); }

}  // namespace tellam::model
