/*
 * Describes how recharges are stored in the recharges table and turned into JSON, from one layout
 * built on first use. Member, Pack, Admin and CancelAdmin have no column here, so FromRow leaves
 * them at their defaults and ToJson omits them; code that needs them must fill them separately.
 */
#include "model/recharge.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<Recharge>;

const RecordLayout<Recharge>& Recharge::Layout() {
    static const RecordLayout<Recharge> layout = [] {
        RecordLayout<Recharge> s("recharges");
        // An empty Status is written as "normal" and an empty PayChannel as "cash", because a text
        // default also replaces empty text on writing. CancelAdminID is no optional, so an unset
        // one is written from its 0 although the column is nullable.
        s.Id(&Recharge::ID)
            .CreatedAt(&Recharge::CreatedAt)
            .UpdatedAt(&Recharge::UpdatedAt)
            .DeletedAt(&Recharge::DeletedAt)
            .Col(&Recharge::Status, "status", Varchar(20).DefaultText("normal").Comment("状态"))
            .Col(&Recharge::MemberID, "member_id", Uint64().NotNull().Comment("会员ID"))
            .Indexed()
            .Col(&Recharge::PackID, "pack_id",
                 Uint64().NotNull().Default("0").Comment("充值套餐ID,0=自定义充值"))
            .Indexed()
            .Col(&Recharge::RechargeAmt, "recharge_amt", Int64().NotNull().Comment("充值金额(分)"))
            .Col(&Recharge::PayChannel, "pay_channel",
                 Varchar(20).NotNull().DefaultText("cash").Comment("收款方式"))
            .Col(&Recharge::GiftAmt, "gift_amt", Int64().NotNull().Default("0").Comment("赠送金额(分)"))
            .Col(&Recharge::PreBalance, "pre_balance", Int64().NotNull().Comment("充值前余额(分)"))
            .Col(&Recharge::PostBalance, "post_balance", Int64().NotNull().Comment("充值后余额(分)"))
            .Col(&Recharge::Remark, "remark", Varchar(255).Comment("备注"))
            .Col(&Recharge::CancelRemark, "cancel_remark", Varchar(255).Comment("撤销原因"))
            .Col(&Recharge::AdminID, "admin_id", Uint64().NotNull().Comment("操作管理员ID"))
            .Indexed()
            .Col(&Recharge::CancelAdminID, "cancel_admin_id", Uint64().Comment("撤销操作管理员ID"))
            .Indexed();
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const Recharge& r) { j = Recharge::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, Recharge& r) { Recharge::Layout().FromJson(j, r); }

}  // namespace tellam::model
