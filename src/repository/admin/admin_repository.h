#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "infra/validator/schema.h"
#include "model/admin.h"
#include "model/enums.h"
#include "platform/sql/db.h"

namespace tellam::repository {

// The account list's filters, as the account screen sends them; an empty
// text means no filter. A page size of 0 returns every row. An enumeration
// starts empty, not at its column default: a request that leaves it out is
// not filtered by it.
struct AdminQuery {
    int64_t Page = 1;
    int64_t PageSize = 0;
    std::string Keyword;
    model::Role Role{""};
    model::AdminStatusFilter Status{""};

    static constexpr auto Schema() {
        using R = AdminQuery;
        namespace v = infra::validator;
        return v::Record<R>(
            "AdminListRequest", v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
            v::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "搜索关键词"),
            v::Field("Role", &R::Role, "role", "omitempty,oneof", "角色"),
            v::Field("Status", &R::Status, "status", "omitempty,oneof", "状态"));
    }
};

// An account's own profile, as the account menu saves it.
struct AdminProfileUpdate {
    std::string Nickname;
    std::string Phone;
    std::string Email;

    static constexpr auto Schema() {
        using R = AdminProfileUpdate;
        namespace v = infra::validator;
        return v::Record<R>("AdminUpdateProfileRequest",
                            v::Field("Nickname", &R::Nickname, "nickname", "omitempty,max=50", "昵称"),
                            v::Field("Phone", &R::Phone, "phone", "omitempty,phone", "手机号"),
                            v::Field("Email", &R::Email, "email", "omitempty,email,max=100", "邮箱"));
    }
};

// One entry of the login window's user-name suggestions.
struct AdminUsernameOption {
    std::string Username;
    std::string Nickname;

    bool operator==(const AdminUsernameOption&) const = default;
    static constexpr auto Schema() {
        using R = AdminUsernameOption;
        namespace v = infra::validator;
        return v::Record<R>("AdminUsernameOption", v::Field("Username", &R::Username, "username"),
                            v::Field("Nickname", &R::Nickname, "nickname"));
    }
};

struct AdminPage {
    std::vector<model::Admin> Rows;
    int64_t Total = 0;
};

// The queries over `admins`. Every statement sees live accounts only (a null
// deletion time), except the one lookup that says otherwise.
class AdminRepository {
public:
    // `clock` stamps the writes and must outlive the repository.
    AdminRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
        : db_(std::move(db)), clock_(clock) {}

    [[nodiscard]] Result<std::optional<model::Admin>> FindByUsername(std::string_view username) const;
    // Whether any row, deleted ones included, holds the user name: the unique
    // index spans them all.
    [[nodiscard]] Result<bool> UsernameInUse(std::string_view username) const;
    [[nodiscard]] Result<std::optional<model::Admin>> FindByID(uint64_t id) const;
    [[nodiscard]] Result<std::vector<model::Admin>> FindByIDs(const std::vector<uint64_t>& ids) const;

    // Active accounts whose user name contains `keyword` literally (its %, _
    // and backslash match only themselves), in list order, at most `limit`.
    [[nodiscard]] Result<std::vector<AdminUsernameOption>> SuggestUsernames(std::string_view keyword,
                                                                            int limit) const;

    // The keyword goes into the pattern as typed, so % and _ act as wildcards
    // there: the management screen's search is a filter, not a lookup.
    [[nodiscard]] Result<AdminPage> List(const AdminQuery& q) const;

    // The sort value that puts a new account at the end of the list.
    [[nodiscard]] Result<int64_t> NextSort() const;

    [[nodiscard]] Status Create(model::Admin& admin) const;

    // Gives each listed account its position as sort value, all or nothing.
    [[nodiscard]] Status Reorder(const std::vector<uint64_t>& ids) const;

    [[nodiscard]] Status UpdateRole(uint64_t id, const model::Role& role) const;
    [[nodiscard]] Status UpdateStatus(uint64_t id, const model::AdminStatus& status) const;
    [[nodiscard]] Status UpdateContactPermission(uint64_t id, bool allowed) const;
    // The account's own change: the new hash, and the initial password is gone.
    // A password change (here and below) also drops the session restore token.
    [[nodiscard]] Status UpdatePassword(uint64_t id, std::string_view hash) const;
    // Another account's password set by account 1; the must-change flag stays.
    [[nodiscard]] Status ResetPassword(uint64_t id, std::string_view hash) const;
    [[nodiscard]] Status MarkFirstPasswordPrompted(uint64_t id) const;
    // The hash of the account's session restore token; empty drops it.
    [[nodiscard]] Status SetSessionTokenHash(uint64_t id, std::string_view hash) const;
    [[nodiscard]] Status UpdateProfile(uint64_t id, const AdminProfileUpdate& p) const;
    // Soft delete; the number of rows changed.
    [[nodiscard]] Result<int64_t> Delete(uint64_t id) const;

private:
    [[nodiscard]] Status Set(uint64_t id, std::string_view column, platform::sql::Value v) const;

    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<AdminRepository> NewAdminRepository(std::shared_ptr<platform::sql::DB> db,
                                                    const base::Clock& clock);

}  // namespace tellam::repository
