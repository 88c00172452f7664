/*
 * Reads and writes the admin accounts, mostly through the generic model helpers, with SQL
 * conditions and their arguments built side by side. Lookups return an empty optional or vector
 * when nothing matches, so an error means that the query itself failed. Single-column changes pass
 * through Set, while changes that belong together go in one UpdateColumns call. Each write takes
 * its time from the injected clock.
 */
#include "repository/admin/admin_repository.h"

#include "model/record_store.h"
#include "repository/alias_rows.h"
#include "repository/dialect.h"
#include "repository/list_query.h"

namespace tellam::repository {

using model::Admin;
using platform::sql::Args;

namespace {

// The id settles ties between equal sort values; without it, rows could move between pages from
// one query to the next.
constexpr std::string_view kListOrder = "ORDER BY `sort` ASC, `id` ASC";

}  // namespace

Result<std::optional<Admin>> AdminRepository::FindByUsername(std::string_view username) const {
    auto rows = TL_TRY(model::Select<Admin>(*db_, "`username` = ?", {username}, "ORDER BY `id` LIMIT 1"));
    if (rows.empty()) return std::optional<Admin>();
    return std::optional<Admin>(std::move(rows.front()));
}

Result<bool> AdminRepository::UsernameInUse(std::string_view username) const {
    // Deleted rows count too: a name that FindByUsername no longer finds can still be taken, and
    // inserting it would break the unique index.
    auto n = TL_TRY(model::Count<Admin>(*db_, "`username` = ?", {username}, model::Scope::WithDeleted));
    return n > 0;
}

Result<std::optional<Admin>> AdminRepository::FindByID(uint64_t id) const {
    return model::FindByID<Admin>(*db_, id);
}

Result<std::vector<Admin>> AdminRepository::FindByIDs(const std::vector<uint64_t>& ids) const {
    // Without ids the condition would be "IN ()", which MySQL rejects.
    if (ids.empty()) return std::vector<Admin>();
    std::string marks;
    Args args;
    for (uint64_t id : ids) {
        // Ids 3, 5, 3 give "?, ?, ?" with three arguments, yet account 3 matches once. An unknown
        // id is simply absent and no order is asked for, so callers should match the rows by id.
        marks += marks.empty() ? "?" : ", ?";
        args.emplace_back(id);
    }
    return model::Select<Admin>(*db_, "`id` IN (" + marks + ")", args);
}

Result<std::vector<AdminUsernameOption>> AdminRepository::SuggestUsernames(std::string_view keyword,
                                                                           int limit) const {
    // This statement is written by hand to read two columns only, so it must add the live-rows
    // condition itself. The escape clause belongs with LikeEscape below: one marks the escaped
    // characters, the other tells the database how to read them.
    std::string sql = "SELECT `username`, `nickname` FROM `admins` WHERE `username` LIKE ?" +
                      LikeEscapeClause(db_->dialect()) + " AND `status` = ? AND " +
                      Admin::Layout().LiveCondition() + " " + std::string(kListOrder) + " LIMIT ?";
    auto rows = TL_TRY(db_->Query(
        sql, {"%" + LikeEscape(keyword) + "%", model::AdminStatus::kActive, int64_t{limit}}));
    return ReadByAlias<AdminUsernameOption>(rows, Alias("username", &AdminUsernameOption::Username),
                                            Alias("nickname", &AdminUsernameOption::Nickname));
}

Result<AdminPage> AdminRepository::List(const AdminQuery& q) const {
    std::string cond;
    Args args;
    // Markers are bound by position, so each condition added must be followed at once by its
    // arguments in the same order. Keyword "li" with a role gives two "%li%" arguments and then
    // the role.
    auto add = [&](std::string_view c) { cond += cond.empty() ? std::string(c) : " AND " + std::string(c); };
    if (!q.Keyword.empty()) {
        // The parentheses are needed because AND binds tighter than OR; without them a role filter
        // would apply to the nickname match alone.
        add("(`username` LIKE ? OR `nickname` LIKE ?)");
        std::string pattern = "%" + q.Keyword + "%";
        args.push_back(pattern);
        args.push_back(pattern);
    }
    if (!q.Role.empty()) {
        add("`role` = ?");
        args.push_back(q.Role.str());
    }
    if (!q.Status.empty()) {
        add("`status` = ?");
        args.push_back(q.Status.str());
    }
    AdminPage page;
    // The count runs before the page arguments are appended, because its statement has no markers
    // for them. Total therefore covers all matches, not just the returned page.
    page.Total = TL_TRY(model::Count<Admin>(*db_, cond, args));
    std::string tail(kListOrder);
    if (q.PageSize > 0) {
        tail += " LIMIT ? OFFSET ?";
        AppendPage(args, q.Page, q.PageSize);
    }
    page.Rows = TL_TRY(model::Select<Admin>(*db_, cond, args, tail));
    return page;
}

Result<int64_t> AdminRepository::NextSort() const {
    auto rows = TL_TRY(model::Select<Admin>(*db_, {}, {}, "ORDER BY `sort` DESC, `id` DESC LIMIT 1"));
    if (rows.empty()) return int64_t{0};
    // Live sort values 0, 1 and 4 give 5, and an empty table gives 0. Nothing reserves the value:
    // two calls before an insert return the same one, and the id then decides the order.
    return rows.front().Sort + 1;
}

Status AdminRepository::Create(Admin& admin) const { return model::Insert(*db_, admin, clock_.Now()); }

Status AdminRepository::Reorder(const std::vector<uint64_t>& ids) const {
    return db_->WithTx([&](platform::sql::Tx& tx) -> Status {
        for (size_t i = 0; i < ids.size(); ++i) {
            // Ids 9, 4, 7 get 0, 1, 2. The update must use tx, not db_, to be part of the
            // transaction. Accounts left out keep their old value and may tie with a listed one,
            // and a repeated id ends with its last position.
            TL_TRY(
                model::UpdateColumns<Admin>(tx, ids[i], {{"sort", static_cast<int64_t>(i)}}, clock_.Now()));
        }
        return Ok();
    });
}

// The column names passed in are literals within this class; keep it so, and let only the value
// come from outside. Success carries no row count.
Status AdminRepository::Set(uint64_t id, std::string_view column, platform::sql::Value v) const {
    TL_TRY(model::UpdateColumns<Admin>(*db_, id, {{std::string(column), std::move(v)}}, clock_.Now()));
    return Ok();
}

Status AdminRepository::UpdateRole(uint64_t id, const model::Role& role) const {
    return Set(id, "role", role.str());
}

Status AdminRepository::UpdateStatus(uint64_t id, const model::AdminStatus& status) const {
    return Set(id, "status", status.str());
}

Status AdminRepository::UpdateContactPermission(uint64_t id, bool allowed) const {
    return Set(id, "can_view_member_contact", allowed);
}

Status AdminRepository::UpdatePassword(uint64_t id, std::string_view hash) const {
    // The new hash, the cleared flag and the dropped token are handed over together; separate Set
    // calls could leave the old token in force beside a new password.
    TL_TRY(model::UpdateColumns<Admin>(
        *db_, id, {{"password", hash}, {"must_change_password", false}, {"session_token_hash", ""}}, clock_.Now()));
    return Ok();
}

Status AdminRepository::ResetPassword(uint64_t id, std::string_view hash) const {
    TL_TRY(model::UpdateColumns<Admin>(*db_, id, {{"password", hash}, {"session_token_hash", ""}}, clock_.Now()));
    return Ok();
}

Status AdminRepository::SetSessionTokenHash(uint64_t id, std::string_view hash) const {
    return Set(id, "session_token_hash", hash);
}

Status AdminRepository::MarkFirstPasswordPrompted(uint64_t id) const {
    return Set(id, "first_password_prompted", true);
}

Status AdminRepository::UpdateProfile(uint64_t id, const AdminProfileUpdate& p) const {
    // All three columns are written each time, so an empty field clears the stored value. Callers
    // must fill in what should stay.
    TL_TRY(model::UpdateColumns<Admin>(
        *db_, id, {{"nickname", p.Nickname}, {"phone", p.Phone}, {"email", p.Email}}, clock_.Now()));
    return Ok();
}

Result<int64_t> AdminRepository::Delete(uint64_t id) const {
    // The row remains in the table, so its user name stays taken for UsernameInUse.
    return model::SoftDeleteByID<Admin>(*db_, id, clock_.Now());
}

std::shared_ptr<AdminRepository> NewAdminRepository(std::shared_ptr<platform::sql::DB> db,
                                                    const base::Clock& clock) {
    return std::make_shared<AdminRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
