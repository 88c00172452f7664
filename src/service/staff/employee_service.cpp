/*
 * Turns staff requests into repository calls: text is trimmed, the level and status are settled,
 * and search keys are derived from the name before anything is written. Writes to an existing
 * employee first load it through Live, so an unknown or deleted id is reported ahead of faults in
 * the input. Failures from the repositories are passed on to the caller.
 */
#include "service/staff/employee_service.h"

#include "base/text.h"
#include "infra/searchkeys/pinyin.h"
#include "service/staff/employee_level_service.h"

namespace tellam::service {

using base::TrimSpace;
using model::Employee;
using model::EmployeeStatus;

namespace {

// Create and Update deal with an empty status before calling this; UpdateStatus hands over
// whatever it was given.
Result<EmployeeStatus> Checked(const EmployeeStatus& status) {
    if (!status.Valid()) return Fail(ErrEmployeeStatusInvalid);
    return status;
}

}  // namespace

// The default is whichever level the repository lists first, so that order decides where employees
// with level 0 go. A nonzero id is looked up and returned unchanged if it exists.
Result<uint64_t> EmployeeService::ResolveLevel(uint64_t levelID) const {
    if (levelID == 0) {
        auto levels = TL_TRY(levels_->List());
        if (levels.empty()) return Fail(ErrNoEmployeeLevel);
        return levels.front().ID;
    }
    if (!TL_TRY(levels_->FindByID(levelID))) return Fail(ErrEmployeeLevelNotFound);
    return levelID;
}

// Separates a failed lookup, passed on as it is, from a lookup that succeeds with no employee,
// which becomes ErrEmployeeNotFound.
Result<Employee> EmployeeService::Live(uint64_t id) const {
    auto found = TL_TRY(employees_->FindByID(id));
    if (!found) return Fail(ErrEmployeeNotFound);
    return std::move(*found);
}

EmployeeResponse EmployeeResponseOf(const Employee& e) {
    EmployeeResponse r;
    r.ID = e.ID;
    r.CreatedAt = e.CreatedAt;
    r.UpdatedAt = e.UpdatedAt;
    r.Name = e.Name;
    r.LevelID = e.LevelID;
    // A loaded level with an empty name also falls through to the id label: LevelID 99 then reads
    // "职级#99".
    if (e.Level && !e.Level->Name.empty()) {
        r.LevelName = e.Level->Name;
    } else if (e.LevelID != 0) {
        r.LevelName = "职级#" + std::to_string(e.LevelID);
    }
    r.Phone = e.Phone;
    r.Status = e.Status;
    r.Remark = e.Remark;
    r.NamePinyin = e.NamePinyin;
    r.NameInitial = e.NameInitial;
    return r;
}

Result<EmployeeListResponse> EmployeeService::List(const EmployeeListRequest& q) const {
    repository::EmployeeQuery rq;
    rq.Page = q.Page;
    rq.PageSize = q.PageSize;
    // A keyword of blanks becomes empty here and so filters nothing.
    rq.Keyword = TrimSpace(q.Keyword);
    rq.LevelID = q.LevelID;
    rq.Status = q.Status;
    auto page = TL_TRY(employees_->List(rq));
    EmployeeListResponse out;
    out.Total = page.Total;
    out.List.reserve(page.Rows.size());
    for (const auto& e : page.Rows) out.List.push_back(EmployeeResponseOf(e));
    return out;
}

// Name, level and status are checked in that order, and the first fault is the one reported;
// nothing is stored until all three pass.
Result<Employee> EmployeeService::Create(const EmployeeCreateRequest& in) const {
    Employee e;
    e.Name = TrimSpace(in.Name);
    if (e.Name.empty()) return Fail(ErrEmployeeNameRequired);
    e.LevelID = TL_TRY(ResolveLevel(in.LevelID));
    e.Status = in.Status.empty() ? EmployeeStatus(EmployeeStatus::kActive) : TL_TRY(Checked(in.Status));
    // Keys come from the trimmed name: " 张三 " gives "zhangsan" and "zs".
    auto keys = infra::searchkeys::Index(e.Name);
    e.NamePinyin = std::move(keys.full);
    e.NameInitial = std::move(keys.initials);
    e.Phone = TrimSpace(in.Phone);
    e.Remark = TrimSpace(in.Remark);
    TL_CHECK(employees_->Create(e));
    return e;
}

// All fields are replaced, so an empty phone or remark is sent as empty. Status is the exception,
// and the reason the stored employee is kept.
Status EmployeeService::Update(uint64_t id, const EmployeeCreateRequest& in) const {
    Employee stored = TL_TRY(Live(id));
    repository::EmployeeUpdate u;
    u.Name = TrimSpace(in.Name);
    if (u.Name.empty()) return Fail(ErrEmployeeNameRequired);
    u.LevelID = TL_TRY(ResolveLevel(in.LevelID));
    u.Status = in.Status.empty() ? stored.Status : TL_TRY(Checked(in.Status));
    // Recomputed on each update, since keys left from the old name would no longer match the new
    // one.
    auto keys = infra::searchkeys::Index(u.Name);
    u.NamePinyin = std::move(keys.full);
    u.NameInitial = std::move(keys.initials);
    u.Phone = TrimSpace(in.Phone);
    u.Remark = TrimSpace(in.Remark);
    return employees_->Update(id, u);
}

Status EmployeeService::UpdateStatus(uint64_t id, const EmployeeStatus& status) const {
    // Checked first, so an unknown id with an invalid status is answered as not found.
    TL_TRY(Live(id));
    return employees_->SetStatus(id, TL_TRY(Checked(status)));
}

Status EmployeeService::Delete(uint64_t id) const {
    TL_TRY(Live(id));
    // Live may succeed for two callers at once; the one whose delete then touches no row gets the
    // same answer as for an unknown id.
    if (TL_TRY(employees_->Delete(id)) == 0) return Fail(ErrEmployeeNotFound);
    return Ok();
}

std::shared_ptr<EmployeeService> NewEmployeeService(std::shared_ptr<repository::EmployeeRepository> employees,
                                                    std::shared_ptr<repository::EmployeeLevelRepository> levels) {
    return std::make_shared<EmployeeService>(std::move(employees), std::move(levels));
}

}  // namespace tellam::service
