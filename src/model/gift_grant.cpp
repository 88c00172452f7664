/*
 * Ties the gift grant record to the gift_grants table and to JSON through one shared layout, and
 * works out how many uses a grant has left. ComputeRemaining reads UsedTimes, which has no column
 * in the layout, so a reader has to fill it before the call.
 */
#include "model/gift_grant.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<GiftGrant>;

const RecordLayout<GiftGrant>& GiftGrant::Layout() {
    static const RecordLayout<GiftGrant> layout = [] {
        RecordLayout<GiftGrant> s("gift_grants");
        // The closing index leads with the member, so it serves lookups by member, by member and
        // item, and by both with a status.
        s.Id(&GiftGrant::ID)
            .CreatedAt(&GiftGrant::CreatedAt)
            .UpdatedAt(&GiftGrant::UpdatedAt)
            .Col(&GiftGrant::RechargeID, "recharge_id", Uint64().NotNull().Comment("来源充值ID"))
            .Indexed()
            .Col(&GiftGrant::MemberID, "member_id", Uint64().NotNull().Comment("会员ID"))
            .Col(&GiftGrant::ConsumeItemID, "consume_item_id", Uint64().NotNull().Comment("消费项目ID"))
            .Col(&GiftGrant::ItemName, "item_name", Varchar(100).NotNull().Comment("项目名称快照"))
            .Col(&GiftGrant::TotalTimes, "total_times", Int64().NotNull().Comment("赠送总次数"))
            .Col(&GiftGrant::ExpireDate, "expire_date", Time().Comment("到期日(含当日,本地零点)，NULL=永久"))
            .Col(&GiftGrant::Status, "status", Varchar(20).NotNull().DefaultText("normal").Comment("状态"))
            .Col(&GiftGrant::CanceledAt, "canceled_at", Time().Comment("作废时间"))
            .Col(&GiftGrant::CancelAdminID, "cancel_admin_id", Uint64().Comment("作废操作管理员ID"))
            .Indexed()
            .Col(&GiftGrant::AdminID, "admin_id", Uint64().NotNull().Default("0").Comment("赠送操作管理员ID"))
            .Indexed()
            .Index("idx_gift_grant_member_item", {"member_id", "consume_item_id", "status"});
        return s;
    }();
    return layout;
}

void GiftGrant::ComputeRemaining() {
    // Tested before the counts, so a grant in another status gets 0 whatever was used. Expiry
    // plays no part: an out-of-date normal grant keeps its number.
    if (Status != GiftGrantStatus::kNormal) {
        RemainingTimes = 0;
        return;
    }
    // 10 given and 3 used leave 7; 10 given and 12 used leave 0, not -2.
    RemainingTimes = TotalTimes > UsedTimes ? TotalTimes - UsedTimes : 0;
}

void to_json(nlohmann::json& j, const GiftGrant& r) { j = GiftGrant::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, GiftGrant& r) { GiftGrant::Layout().FromJson(j, r); }

}  // namespace tellam::model
