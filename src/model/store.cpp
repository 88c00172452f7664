/*
 * Describes the stores table column by column and uses that one description for the JSON
 * conversion of Store too.
 */
#include "model/store.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

// Explicit instantiation emits the layout's template members in this file, which includes
// record_layout_codec.h.
template class RecordLayout<Store>;

const RecordLayout<Store>& Store::Layout() {
    static const RecordLayout<Store> layout = [] {
        RecordLayout<Store> s("stores");
        s.Id(&Store::ID)
            .CreatedAt(&Store::CreatedAt)
            .UpdatedAt(&Store::UpdatedAt)
            .Col(&Store::Name, "name", Varchar(100).NotNull().Comment("名称"))
            .Col(&Store::Logo, "logo",
                 Varchar(255).Comment("Logo 文件名(uploads 目录下的文件名，如 logo.png；空表示未设置)"))
            .Col(&Store::Address, "address", Varchar(255).Comment("地址"))
            .Col(&Store::Phone, "phone", Varchar(20).Comment("联系电话"))
            .Col(&Store::Remark, "remark", Varchar(255).Comment("备注"));
        return s;
    }();
    return layout;
}

// nlohmann::json finds this pair by argument-dependent lookup, so both functions must stay in the
// namespace of Store.
void to_json(nlohmann::json& j, const Store& r) { j = Store::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, Store& r) { Store::Layout().FromJson(j, r); }

}  // namespace tellam::model
