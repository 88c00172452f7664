/*
 * Maps the sales catalogue's items to their table and to JSON through one layout built on first
 * use. Names are kept unique among live items, and deleted items stay as marked rows.
 */
#include "model/consume_item.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<ConsumeItem>;

const RecordLayout<ConsumeItem>& ConsumeItem::Layout() {
    static const RecordLayout<ConsumeItem> layout = [] {
        RecordLayout<ConsumeItem> s("consume_items");
        // The unique key pairs the name with the deletion mark. Live items all carry 0, so two of
        // them cannot share a name, while a deleted one carries its deletion second and leaves the
        // name free. The mark is 0 rather than NULL because a unique index takes NULLs as distinct
        // and would let live duplicates in.
        s.Id(&ConsumeItem::ID)
            .CreatedAt(&ConsumeItem::CreatedAt)
            .UpdatedAt(&ConsumeItem::UpdatedAt)
            .DeletedAt(&ConsumeItem::DeletedAt, "删除标记(unix秒,0=未删除)")
            .Col(&ConsumeItem::Name, "name", Varchar(100).NotNull().Comment("名称"))
            .Col(&ConsumeItem::NormalPrice, "normal_price", Int64().NotNull().Comment("散客价(分)"))
            .Col(&ConsumeItem::MemberPrice, "member_price", Int64().NotNull().Comment("会员价(分)"))
            .Col(&ConsumeItem::Sort, "sort", Int64().Default("0").Comment("排序号"))
            .Col(&ConsumeItem::Enabled, "enabled", Flag().Default("1").Comment("是否启用"))
            .Col(&ConsumeItem::ColorKey, "color_key",
                 Varchar(32).NotNull().DefaultText("").Comment("卡片背景色键(空=按ID自动分配)"))
            .Col(&ConsumeItem::Remark, "remark", Varchar(255).Comment("备注"))
            .Col(&ConsumeItem::NamePinyin, "name_pinyin",
                 Varchar(1000).NotNull().DefaultText("").Comment("名称全拼(小写去分隔)，供拼音检索"))
            .Col(&ConsumeItem::NameInitial, "name_initial",
                 Varchar(100).NotNull().DefaultText("").Comment("名称拼音首字母(小写)，供拼音检索"))
            .Unique("udx_consume_item_name", {"deleted_at", "name"});
        return s;
    }();
    return layout;
}

// The JSON library finds these two by argument-dependent lookup, so they must stay in the record's
// own namespace.
void to_json(nlohmann::json& j, const ConsumeItem& r) { j = ConsumeItem::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, ConsumeItem& r) { ConsumeItem::Layout().FromJson(j, r); }

}  // namespace tellam::model
