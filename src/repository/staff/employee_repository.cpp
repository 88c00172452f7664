/*
 * Finds and writes employees, turning the list filters into one SQL condition with its bound
 * values. ListConds builds that condition, and List uses it twice, for the total and for the rows,
 * before LoadLevels attaches the levels. Deletion only marks a row, so the plain updates repeat
 * the live condition by hand while the generic helpers apply it by default. Throughout, bound
 * values must be appended in the order of their question marks.
 */
#include "repository/staff/employee_repository.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "base/text.h"
#include "model/employee_level.h"
#include "model/record_store.h"
#include "repository/dialect.h"
#include "repository/in_list.h"
#include "repository/list_query.h"

namespace tellam::repository {

using model::Employee;
using platform::sql::Args;

namespace {

// An empty text is not a number, which is how a lone "#" comes to match nobody.
bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "id = n" for a text of digits naming a 64-bit id other than 0; anything
// else matches nobody rather than falling through to a name search.
SqlCond IDCond(std::string_view digits) {
    uint64_t id = 0;
    if (AllDigits(digits)) {
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
        // Twenty nines exceed 64 bits, so from_chars reports an error and the id becomes 0, which
        // the next test turns into a condition that is false for every row.
        if (ec != std::errc() || end != digits.data() + digits.size()) id = 0;
    }
    if (id == 0) return {"1 = 0", {}};
    return {"`id` = ?", {id}};
}

// The column is pasted into the SQL and must be a fixed name; the pattern is bound, but its
// literal part must already be escaped by the caller.
SqlCond Like(platform::sql::Dialect d, std::string_view column, std::string pattern) {
    return {std::string(column) + " LIKE ?" + LikeEscapeClause(d), {std::move(pattern)}};
}

// Adds no parentheses, so a condition containing OR has to bring its own or AND would bind tighter
// and split it.
void And(SqlCond& into, const SqlCond& c) {
    if (!into.Text.empty()) into.Text += " AND ";
    into.Text += c.Text;
    into.Args.insert(into.Args.end(), c.Args.begin(), c.Args.end());
}

// A level and a status give "`level_id` = ? AND `status` = ?" with both values in that order;
// without filters the text stays empty. Trimming first also meets the keyword condition's demand
// for a text that is not empty.
SqlCond ListConds(platform::sql::Dialect d, const EmployeeQuery& q) {
    SqlCond c;
    if (std::string kw = base::TrimSpace(q.Keyword); !kw.empty()) And(c, EmployeeKeywordCond(d, kw));
    if (q.LevelID != 0) And(c, {"`level_id` = ?", {q.LevelID}});
    if (!q.Status.empty()) And(c, {"`status` = ?", {q.Status.str()}});
    return c;
}

}  // namespace

SqlCond EmployeeKeywordCond(platform::sql::Dialect d, std::string_view keyword) {
    if (keyword.front() == '#') return IDCond(keyword.substr(1));
    // Digits are taken as an id before any name is tried, so "500" does not find a name that
    // contains it; "50%" is not all digits and goes on to the text search.
    if (AllDigits(keyword)) return IDCond(keyword);
    if (ContainsHan(keyword)) return Like(d, "`name`", "%" + LikeEscape(keyword) + "%");
    std::string lower = LikeEscape(base::AsciiLower(keyword));
    SqlCond name = Like(d, "`name`", "%" + lower + "%");
    // Pinyin and initials are anchored at the start while the name is searched anywhere: "an"
    // finds "Brian" but not "zhangsan".
    SqlCond full = Like(d, "`name_pinyin`", lower + "%");
    SqlCond initials = Like(d, "`name_initial`", lower + "%");
    return {"(" + name.Text + " OR " + full.Text + " OR " + initials.Text + ")",
            {std::move(name.Args[0]), std::move(full.Args[0]), std::move(initials.Args[0])}};
}

// Fetches each distinct level once for all rows instead of once per row. An employee whose level
// no longer exists keeps Level unset.
Status EmployeeRepository::LoadLevels(std::vector<Employee>& rows) const {
    std::set<uint64_t> ids;
    for (const auto& e : rows) ids.insert(e.LevelID);
    // An IN list without entries is not valid SQL in common engines, so no query is made.
    if (ids.empty()) return Ok();
    Args args;
    std::string marks = InMarks(std::vector<uint64_t>(ids.begin(), ids.end()), args);
    auto levels = TL_TRY(model::Select<model::EmployeeLevel>(*db_, "`id` IN (" + marks + ")", args));
    std::map<uint64_t, model::EmployeeLevel> byID;
    for (auto& l : levels) byID.emplace(l.ID, std::move(l));
    for (auto& e : rows) {
        // Copied and not moved, because several employees can share the level.
        if (auto it = byID.find(e.LevelID); it != byID.end()) e.Level = it->second;
    }
    return Ok();
}

Result<EmployeePage> EmployeeRepository::List(const EmployeeQuery& q) const {
    SqlCond c = ListConds(db_->dialect(), q);
    EmployeePage page;
    page.Total = TL_TRY(model::Count<Employee>(*db_, c.Text, c.Args));
    std::string tail = "ORDER BY `id` ASC";
    // The page values go behind the condition's, as LIMIT and OFFSET come last in the text; the
    // count above must not receive them.
    Args args = c.Args;
    if (q.PageSize > 0) {
        tail += " LIMIT ? OFFSET ?";
        AppendPage(args, q.Page, q.PageSize);
    }
    page.Rows = TL_TRY(model::Select<Employee>(*db_, c.Text, args, tail));
    TL_CHECK(LoadLevels(page.Rows));
    return page;
}

Result<std::optional<Employee>> EmployeeRepository::FindByID(uint64_t id) const {
    return model::FindByID<Employee>(*db_, id);
}

Result<std::optional<Employee>> EmployeeRepository::FindByIDIncludingDeleted(uint64_t id) const {
    auto rows = TL_TRY(model::Select<Employee>(*db_, "`id` = ?", {id}, {}, model::Scope::WithDeleted));
    if (rows.empty()) return std::optional<Employee>();
    TL_CHECK(LoadLevels(rows));
    return std::optional<Employee>(std::move(rows.front()));
}

Result<std::vector<Employee>> EmployeeRepository::FindByIDs(const std::vector<uint64_t>& ids) const {
    if (ids.empty()) return std::vector<Employee>();
    Args args;
    // Done in its own statement so that `args` is filled before Select reads it. An id given twice
    // still yields one row.
    std::string marks = InMarks(ids, args);
    return model::Select<Employee>(*db_, "`id` IN (" + marks + ")", args);
}

Status EmployeeRepository::Create(Employee& e) const { return model::Insert(*db_, e, clock_.Now()); }

// Writes every column listed, so the caller fills in all of them; pinyin and initials must be
// renewed along with the name, or the keyword search keeps finding the old one. An unknown or
// deleted id changes nothing and still succeeds.
Status EmployeeRepository::Update(uint64_t id, const EmployeeUpdate& u) const {
    // Plain statements with bound values: g++ 12 sees a false uninitialised
    // read through the generic column list with text values.
    TL_TRY(db_->Exec("UPDATE `employees` SET `name` = ?, `name_pinyin` = ?, `name_initial` = ?, `level_id` = ?, "
                     "`phone` = ?, `status` = ?, `remark` = ?, `updated_at` = ? WHERE `id` = ? AND " +
                         Employee::Layout().LiveCondition(),
                     {u.Name, u.NamePinyin, u.NameInitial, u.LevelID, u.Phone, u.Status.str(), u.Remark, clock_.Now(),
                      id}));
    return Ok();
}

Status EmployeeRepository::SetStatus(uint64_t id, const model::EmployeeStatus& status) const {
    TL_TRY(db_->Exec("UPDATE `employees` SET `status` = ?, `updated_at` = ? WHERE `id` = ? AND " +
                         Employee::Layout().LiveCondition(),
                     {status.str(), clock_.Now(), id}));
    return Ok();
}

// Gives 0 for an employee already deleted.
Result<int64_t> EmployeeRepository::Delete(uint64_t id) const {
    return model::SoftDeleteByID<Employee>(*db_, id, clock_.Now());
}

std::shared_ptr<EmployeeRepository> NewEmployeeRepository(std::shared_ptr<platform::sql::DB> db,
                                                          const base::Clock& clock) {
    return std::make_shared<EmployeeRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
