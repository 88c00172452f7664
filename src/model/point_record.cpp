/*
 * Describes how point changes are stored in point_records and turned into JSON. The layout is
 * built on the first call of Layout() and shared from then on; both JSON functions work from it.
 */
#include "model/point_record.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<PointRecord>;

const RecordLayout<PointRecord>& PointRecord::Layout() {
    static const RecordLayout<PointRecord> layout = [] {
        RecordLayout<PointRecord> s("point_records");
        // The optional time selects the DeletedAt overload where live rows hold NULL, and that
        // overload adds its own index. member_id has no separate index because the combined one
        // starts with it and so serves lookups by member too, in order of creation.
        s.Id(&PointRecord::ID)
            .CreatedAt(&PointRecord::CreatedAt)
            .UpdatedAt(&PointRecord::UpdatedAt, "更新时间")
            .DeletedAt(&PointRecord::DeletedAt, "删除标记")
            .Col(&PointRecord::MemberID, "member_id", Uint64().NotNull().Comment("会员ID"))
            .Col(&PointRecord::Type, "type", Varchar(20).NotNull().Comment("类型"))
            .Col(&PointRecord::Delta, "delta", Int64().NotNull().Comment("积分变动，正增负减"))
            .Col(&PointRecord::PointsPre, "points_pre", Int64().NotNull().Comment("变动前积分(可为负)"))
            .Col(&PointRecord::PointsPost, "points_post", Int64().NotNull().Comment("变动后积分(可为负)"))
            .Col(&PointRecord::Rule, "rule", Varchar(50).NotNull().DefaultText("").Comment("规则标识"))
            .Col(&PointRecord::BaseAmount, "base_amount",
                 Int64().NotNull().Default("0").Comment("规则基数(分)"))
            .Col(&PointRecord::RechargeID, "recharge_id", Uint64().Comment("关联充值ID(发放与撤销回退)"))
            .Indexed()
            .Col(&PointRecord::Reason, "reason", Varchar(255).Comment("原因(手动添加/扣除必填)"))
            .Col(&PointRecord::AdminID, "admin_id", Uint64().NotNull().Comment("操作管理员ID"))
            .Indexed()
            .Index("idx_point_record_member_created", {"member_id", "created_at"});
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const PointRecord& r) { j = PointRecord::Layout().ToJson(r); }
// Keys follow the column names, so points_pre is read from "pointsPre".
void from_json(const nlohmann::json& j, PointRecord& r) { PointRecord::Layout().FromJson(j, r); }

}  // namespace tellam::model
