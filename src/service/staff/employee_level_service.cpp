/*
 * Keeps the employee levels: lists them, creates and renames them under unique names, and deletes
 * those no longer needed. Names are trimmed before they are checked or stored. The first level in
 * the repository's list is treated as the default, so both List and Delete rely on that list
 * coming by id.
 */
#include "service/staff/employee_level_service.h"

#include <fmt/format.h>

#include "base/text.h"
#include "platform/sql/errors.h"

namespace tellam::service {

using model::EmployeeLevel;

namespace {

// Two windows may create or rename to the same name at once; both pass the
// check before either writes, and the unique index refuses the second. That
// refusal is the same fact the check reports, so it reads the same.
Status NameClash(Status st) {
    if (!st && st.error().Is(platform::sql::ErrDuplicateKey)) return Fail(ErrEmployeeLevelNameTaken);
    return st;
}

}  // namespace

Result<std::vector<EmployeeLevelResponse>> EmployeeLevelService::List() const {
    auto levels = TL_TRY(repo_->List());
    std::vector<EmployeeLevelResponse> out;
    out.reserve(levels.size());
    for (auto& l : levels) {
        // The last field marks the default level: out is still empty only while the first row is
        // being built.
        out.push_back({l.ID, l.CreatedAt, l.UpdatedAt, std::move(l.Name), std::move(l.Desc), out.empty()});
    }
    return out;
}

// Create passes 0 since its level has no id yet; Update passes its own id, so a level may keep its
// name.
Status EmployeeLevelService::EnsureNameFree(const std::string& name, uint64_t self) const {
    auto found = TL_TRY(repo_->FindByName(name));
    if (found && found->ID != self) return Fail(ErrEmployeeLevelNameTaken);
    return Ok();
}

Result<EmployeeLevel> EmployeeLevelService::Create(const EmployeeLevelCreateRequest& in) const {
    EmployeeLevel level;
    level.Name = base::TrimSpace(in.Name);
    // Tested after trimming, so a name of spaces is refused too.
    if (level.Name.empty()) return Fail(ErrEmployeeLevelNameRequired);
    TL_CHECK(EnsureNameFree(level.Name, 0));
    level.Desc = base::TrimSpace(in.Desc);
    TL_CHECK(NameClash(repo_->Create(level)));
    return level;
}

Status EmployeeLevelService::Update(uint64_t id, const EmployeeLevelCreateRequest& in) const {
    if (!TL_TRY(repo_->FindByID(id))) return Fail(ErrEmployeeLevelNotFound);
    std::string name = base::TrimSpace(in.Name);
    if (name.empty()) return Fail(ErrEmployeeLevelNameRequired);
    TL_CHECK(EnsureNameFree(name, id));
    return NameClash(repo_->Update(id, name, base::TrimSpace(in.Desc)));
}

Status EmployeeLevelService::Delete(uint64_t id) const {
    if (!TL_TRY(repo_->FindByID(id))) return Fail(ErrEmployeeLevelNotFound);
    auto levels = TL_TRY(repo_->List());
    if (levels.empty()) return Fail(ErrKeepOneEmployeeLevel);
    // Comes before the count, so deleting the sole level reports it as the default one.
    if (levels.front().ID == id) return Fail(ErrDefaultEmployeeLevel);
    if (levels.size() < 2) return Fail(ErrKeepOneEmployeeLevel);
    if (int64_t n = TL_TRY(repo_->CountEmployees(id)); n > 0) {
        return Fail(Error::WithCause(fmt::format("{}（{} 名）", ErrEmployeeLevelHasEmployees.Text(), n),
                                     ErrEmployeeLevelHasEmployees));
    }
    // No row removed means the level disappeared after the lookup above.
    if (TL_TRY(repo_->Delete(id)) == 0) return Fail(ErrEmployeeLevelNotFound);
    return Ok();
}

std::shared_ptr<EmployeeLevelService> NewEmployeeLevelService(
    std::shared_ptr<repository::EmployeeLevelRepository> repo) {
    return std::make_shared<EmployeeLevelService>(std::move(repo));
}

}  // namespace tellam::service
