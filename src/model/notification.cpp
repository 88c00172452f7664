/*
 * Maps a message to its table and to JSON through one layout. The table definition and both
 * conversions read that same list of fields, so a column is changed in one place.
 */
#include "model/notification.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

// Compiles the layout template's members for this record into this object file, so that other
// files can link against them.
template class RecordLayout<Notification>;

const RecordLayout<Notification>& Notification::Layout() {
    // Built on the first call and shared from then on; C++ makes this initialisation safe between
    // threads, and the returned reference stays valid.
    static const RecordLayout<Notification> layout = [] {
        RecordLayout<Notification> s("notifications");
        // Order matters in this chain: Indexed() names no column and belongs to the one just
        // before it.
        s.Id(&Notification::ID)
            .CreatedAt(&Notification::CreatedAt)
            .Indexed()
            .UpdatedAt(&Notification::UpdatedAt)
            .DeletedAt(&Notification::DeletedAt, "删除标记")
            .Col(&Notification::Type, "type", Varchar(32).NotNull().Comment("消息类型"))
            .Indexed()
            .Col(&Notification::Title, "title", Varchar(100).NotNull().Comment("标题快照"))
            .Col(&Notification::Content, "content", Text().NotNull().Comment("正文快照"))
            .Col(&Notification::TargetType, "target_type",
                 Varchar(32).NotNull().DefaultText("none").Comment("跳转目标类型"))
            .Col(&Notification::TargetID, "target_id", Uint64().NotNull().Default("0").Comment("跳转目标ID"))
            .Col(&Notification::MemberID, "member_id",
                 Uint64().NotNull().Default("0").Comment("关联会员ID，0=无"))
            .Indexed()
            .Col(&Notification::DedupKey, "dedup_key", Varchar(128).NotNull().Comment("幂等去重键"))
            .Unique("udx_notification_dedup", {"dedup_key"})
            .Col(&Notification::ReadAt, "read_at", Time().Comment("已读时间，NULL=未读"))
            .Indexed();
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const Notification& r) { j = Notification::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, Notification& r) { Notification::Layout().FromJson(j, r); }

}  // namespace tellam::model
