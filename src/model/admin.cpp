/*
 * Describes how an operator account maps to the "admins" table and to JSON. A single layout object
 * ties each struct field to its column, and the table description as well as both JSON conversions
 * are taken from it, so a field added to the struct takes part in them only once it is entered
 * here too.
 */
#include "model/admin.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

// Explicit instantiation makes this translation unit emit the layout's member definitions for
// Admin.
template class RecordLayout<Admin>;

const RecordLayout<Admin>& Admin::Layout() {
    // Built on the first call and then shared; C++ makes concurrent first callers wait until the
    // lambda has returned.
    static const RecordLayout<Admin> layout = [] {
        RecordLayout<Admin> s("admins");
        // The chain pairs members with column names by hand, so renaming a member leaves its
        // column name alone. A SHA-256 in hex takes 64 characters, exactly the width of
        // session_token_hash.
        s.Id(&Admin::ID, "管理员ID")
            .CreatedAt(&Admin::CreatedAt)
            .UpdatedAt(&Admin::UpdatedAt)
            .DeletedAt(&Admin::DeletedAt)
            .Col(&Admin::Username, "username", Varchar(50).NotNull().Comment("用户名"))
            .Unique("idx_admins_username", {"username"})
            .Col(&Admin::Password, "password", Varchar(255).NotNull().Comment("密码(加密存储)"))
            .Json("")
            .Col(&Admin::Nickname, "nickname", Varchar(50).Comment("昵称"))
            .Col(&Admin::Phone, "phone", Varchar(20).Comment("手机号"))
            .Col(&Admin::Email, "email", Varchar(100).Comment("邮箱"))
            .Col(&Admin::Role, "role", Varchar(20).NotNull().DefaultText("cashier").Comment("角色"))
            .Col(&Admin::Status, "status", Varchar(20).DefaultText("active").Comment("状态"))
            .Col(&Admin::Sort, "sort", Int64().Default("0").Comment("排序号"))
            .Col(&Admin::LastLoginAt, "last_login_at", Time().Comment("最后登录时间"))
            .Col(&Admin::LastLoginIP, "last_login_ip", Varchar(45).Comment("最后登录IP"))
            .Col(&Admin::Remark, "remark", Varchar(255).Comment("备注"))
            .Col(&Admin::MustChangePassword, "must_change_password",
                 Flag().NotNull().Default("0").Comment("是否须强制修改初始密码"))
            .Col(&Admin::FirstPasswordPrompted, "first_password_prompted",
                 Flag().NotNull().Default("0").Comment("首次登录改密引导是否已弹过"))
            .Col(&Admin::CanViewMemberContact, "can_view_member_contact",
                 Flag().NotNull().Default("0").Comment("是否可查看会员完整联系方式"))
            .Col(&Admin::AdminID, "admin_id", Uint64().Comment("操作管理员ID"))
            .Indexed()
            .Col(&Admin::SessionTokenHash, "session_token_hash", Varchar(64).Comment("登录会话恢复令牌的哈希"))
            .Json("");
        return s;
    }();
    return layout;
}

// nlohmann::json finds this pair by argument-dependent lookup, so both must stay in Admin's
// namespace.
void to_json(nlohmann::json& j, const Admin& r) { j = Admin::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, Admin& r) { Admin::Layout().FromJson(j, r); }

}  // namespace tellam::model
