/*
 * Describes how a member is stored in the members table and turns members into JSON and back, with
 * one layout behind both. Level and ConsumeCount have no column here, so they hold their defaults
 * until a reader fills them.
 */
#include "model/member.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

// Instantiates the layout's members here, where the codec header has made their definitions
// visible.
template class RecordLayout<Member>;

const RecordLayout<Member>& Member::Layout() {
    static const RecordLayout<Member> layout = [] {
        RecordLayout<Member> s("members");
        // The member search spells these column names out in its own SQL (nickname, both pinyin
        // keys, phone, deleted_at, created_at), so a rename has to be made there too. Its
        // kPhoneChars repeats the phone length of 20; a longer column alone would leave the
        // reversed phone cut short. The unique phone index relies on live rows holding 0 in
        // deleted_at: two live rows with one number collide, while a deleted row's stamp frees the
        // number. NULL would not do, since unique indexes treat NULLs as distinct.
        s.Id(&Member::ID)
            .CreatedAt(&Member::CreatedAt)
            .UpdatedAt(&Member::UpdatedAt)
            .DeletedAt(&Member::DeletedAt, "删除标记(unix秒,0=未删除)")
            .Col(&Member::Nickname, "nickname", Varchar(50).Comment("昵称"))
            .Col(&Member::NicknamePinyin, "nickname_pinyin",
                 Varchar(500).NotNull().DefaultText("").Comment("昵称全拼(小写去分隔)，供拼音检索"))
            .Col(&Member::NicknameInitial, "nickname_initial",
                 Varchar(100).NotNull().DefaultText("").Comment("昵称拼音首字母(小写)，供拼音检索"))
            .Col(&Member::Phone, "phone", Varchar(20).NotNull().Comment("手机号"))
            .Col(&Member::WechatID, "wechat_id", Varchar(50).NotNull().DefaultText("").Comment("微信号"))
            .Col(&Member::LevelID, "level_id", Uint64().Comment("等级ID"))
            .Indexed()
            .Col(&Member::Gender, "gender", Varchar(20).DefaultText("secret").Comment("性别"))
            .Col(&Member::Birthday, "birthday", Time().Comment("生日"))
            .Col(&Member::Remark, "remark", Varchar(255).Comment("备注"))
            .Col(&Member::Balance, "balance", Int64().Default("0").Comment("余额(分)"))
            .Col(&Member::TotalRecharge, "total_recharge", Int64().Default("0").Comment("累计充值(分)"))
            .Col(&Member::TotalGift, "total_gift", Int64().Default("0").Comment("累计赠送(分)"))
            .Col(&Member::Points, "points", Int64().NotNull().Default("0").Comment("积分"))
            .Col(&Member::LastRechargeAt, "last_recharge_at", Time().Comment("最后充值时间"))
            .Col(&Member::LastConsumeAt, "last_consume_at", Time().Comment("最后消费时间"))
            .Col(&Member::AdminID, "admin_id", Uint64().NotNull().Comment("操作管理员ID"))
            .Indexed()
            .Unique("udx_member_phone", {"deleted_at", "phone"})
            // The live members' balances (summed, counted, bucketed) and the
            // members who joined in a window are read from the index alone: the
            // live mark, then the joining time for the window, and the balance.
            .Index(std::string(kMemberLiveCreatedIndex), {"deleted_at", "created_at", "balance"});
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const Member& r) { j = Member::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, Member& r) { Member::Layout().FromJson(j, r); }

}  // namespace tellam::model
