/*
 * Describes the recharge_packs table in one layout built on first use. It defines no JSON
 * functions; the form the pages read comes from Schema() in the header.
 */
#include "model/recharge_pack.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<RechargePack>;

const RecordLayout<RechargePack>& RechargePack::Layout() {
    static const RecordLayout<RechargePack> layout = [] {
        RecordLayout<RechargePack> s("recharge_packs");
        // The integer DeletedAt marks live rows with 0, which the unique index relies on: two live
        // packs named A clash at (0, A), while one deleted at second 1700000000 holds (1700000000,
        // A) and frees the name. A NULL mark would not do, since unique indexes treat NULLs as
        // distinct.
        s.Id(&RechargePack::ID)
            .CreatedAt(&RechargePack::CreatedAt)
            .UpdatedAt(&RechargePack::UpdatedAt)
            .DeletedAt(&RechargePack::DeletedAt, "删除标记(unix秒,0=未删除)")
            .Col(&RechargePack::Name, "name", Varchar(100).NotNull().Comment("名称"))
            .Col(&RechargePack::RechargeAmt, "recharge_amt", Int64().NotNull().Comment("充值金额(分)"))
            .Col(&RechargePack::GiftAmt, "gift_amt", Int64().NotNull().Comment("赠送金额(分)"))
            .Col(&RechargePack::Sort, "sort", Int64().Default("0").Comment("排序号"))
            .Col(&RechargePack::Enabled, "enabled", Flag().Default("1").Comment("是否启用"))
            .Col(&RechargePack::Remark, "remark", Varchar(255).Comment("备注"))
            .Col(&RechargePack::NamePinyin, "name_pinyin",
                 Varchar(1000).NotNull().DefaultText("").Comment("名称全拼(小写去分隔)，供拼音检索"))
            .Col(&RechargePack::NameInitial, "name_initial",
                 Varchar(100).NotNull().DefaultText("").Comment("名称拼音首字母(小写)，供拼音检索"))
            .Unique("udx_recharge_pack_name", {"deleted_at", "name"});
        return s;
    }();
    return layout;
}

}  // namespace tellam::model
