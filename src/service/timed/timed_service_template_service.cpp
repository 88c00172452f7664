/*
 * Keeps the price templates for timed services: it lists, finds, saves, reorders and deletes them.
 * Create and Update pass the request through Build, which trims, validates and checks the default
 * table without writing, and then make sure that the name is free. The repository does the
 * writing, and its duplicate-key refusal is reported as a taken name. Find is the shared lookup
 * that turns a missing template into an error for GetByID, Update and Delete.
 */
#include "service/timed/timed_service_template_service.h"

#include "base/text.h"
#include "model/timed_billing.h"
#include "platform/sql/errors.h"
#include "service/timed/timed_service_table_service.h"

namespace tellam::service {

using model::TimedServiceTemplate;
using repository::TimedServiceTemplateUpdate;

namespace {

// Designated initializers must follow the order in which the response declares its fields, so a
// field moved there has to move here too.
TimedServiceTemplateResponse AnswerOf(const TimedServiceTemplate& t) {
    return {.ID = t.ID,
            .Name = t.Name,
            .InitialMinutes = t.InitialMinutes,
            .InitialFee = t.InitialFee,
            .UnitMinutes = t.UnitMinutes,
            .OvertimePrice = t.OvertimePrice,
            .BillingRule = t.BillingRule,
            .DefaultTableID = t.DefaultTableID,
            .Remark = t.Remark,
            .Sort = t.Sort,
            .CreatedAt = t.CreatedAt,
            .UpdatedAt = t.UpdatedAt};
}

// See NameClash of the table service: a write that loses a race for a name
// reads as the check would have.
template <class T>
Result<T> TemplateClash(Result<T> r) {
    // Other errors keep their identity, so a failed connection does not read as a taken name.
    if (!r && r.error().Is(platform::sql::ErrDuplicateKey)) return Fail(ErrTimedServiceTemplateNameTaken);
    return r;
}

}  // namespace

Result<TimedServiceTemplateListResponse> TimedServiceTemplateService::List(const TimedNamedListRequest& q) const {
    const auto page = TL_TRY(templates_->List(q));
    TimedServiceTemplateListResponse out;
    out.Total = page.Total;
    out.List.reserve(page.Rows.size());
    for (const auto& t : page.Rows) out.List.push_back(AnswerOf(t));
    return out;
}

Result<TimedServiceTemplate> TimedServiceTemplateService::Find(uint64_t id) const {
    auto found = TL_TRY(templates_->FindByID(id));
    if (!found) return Fail(ErrTimedServiceTemplateNotFound);
    // Moves the template out of the optional, which is local and not used again.
    return std::move(*found);
}

Result<TimedServiceTemplateResponse> TimedServiceTemplateService::GetByID(uint64_t id) const {
    return AnswerOf(TL_TRY(Find(id)));
}

// Create and Update share these checks, so a template cannot be saved one way with values the
// other would refuse. The order decides which error a request with several faults gets: name,
// billing parameters, then default table.
Result<TimedServiceTemplateUpdate> TimedServiceTemplateService::Build(
    const TimedServiceTemplateSaveRequest& in) const {
    TimedServiceTemplateUpdate u;
    u.Name = base::TrimSpace(in.Name);
    if (u.Name.empty()) return Fail(ErrTimedServiceTemplateNameRequired);
    TL_CHECK(model::validateTimedBillingParams(
        {in.InitialMinutes, in.InitialFee, in.UnitMinutes, in.OvertimePrice, in.BillingRule}));
    // 0 means no default table and skips the query. Any other id must name a table that can be
    // found at the time of saving; nothing here keeps it from being deleted later.
    if (in.DefaultTableID != 0 && !TL_TRY(tables_->FindByID(in.DefaultTableID))) {
        return Fail(ErrTimedServiceTableNotFound);
    }
    u.InitialMinutes = in.InitialMinutes;
    u.InitialFee = in.InitialFee;
    u.UnitMinutes = in.UnitMinutes;
    u.OvertimePrice = in.OvertimePrice;
    u.BillingRule = in.BillingRule;
    u.DefaultTableID = in.DefaultTableID;
    u.Remark = base::TrimSpace(in.Remark);
    return u;
}

// Takes the trimmed name from Build, since that is the form in which names are stored.
Status TimedServiceTemplateService::EnsureNameFree(const std::string& name) const {
    if (TL_TRY(templates_->FindByName(name))) return Fail(ErrTimedServiceTemplateNameTaken);
    return Ok();
}

Result<TimedServiceTemplate> TimedServiceTemplateService::Create(const TimedServiceTemplateSaveRequest& in) const {
    auto u = TL_TRY(Build(in));
    // Must come before the name is moved into the template below, which leaves u.Name without a
    // dependable value.
    TL_CHECK(EnsureNameFree(u.Name));
    TimedServiceTemplate tpl;
    tpl.Name = std::move(u.Name);
    tpl.InitialMinutes = u.InitialMinutes;
    tpl.InitialFee = u.InitialFee;
    tpl.UnitMinutes = u.UnitMinutes;
    tpl.OvertimePrice = u.OvertimePrice;
    tpl.BillingRule = u.BillingRule;
    tpl.DefaultTableID = u.DefaultTableID;
    tpl.Remark = std::move(u.Remark);
    // The place comes from the repository and not from the request; later changes go through
    // Reorder.
    tpl.Sort = TL_TRY(templates_->NextSort());
    TL_CHECK(TemplateClash(templates_->Create(tpl)));
    return tpl;
}

Status TimedServiceTemplateService::Update(uint64_t id, const TimedServiceTemplateSaveRequest& in) const {
    // An unknown id is reported before faults in the request, and the stored name is needed for
    // the comparison below.
    const auto stored = TL_TRY(Find(id));
    auto u = TL_TRY(Build(in));
    // The template's own name would be found and refused as taken, so it is checked only when it
    // changes.
    if (u.Name != stored.Name) TL_CHECK(EnsureNameFree(u.Name));
    // Two outcomes of one write: a duplicate key means that another template took the name after
    // the check, and 0 rows that this template has gone since it was read.
    if (TL_TRY(TemplateClash(templates_->Update(id, u))) == 0) return Fail(ErrTimedServiceTemplateNotFound);
    return Ok();
}

Status TimedServiceTemplateService::Reorder(const std::vector<uint64_t>& ids) const {
    TL_CHECK(CheckReorderIDs(ids, {ErrTimedServiceTemplateIDRequired,
                                   ErrTimedServiceTemplateIDRepeated}));
    // Needs ids without repeats, which the check above ensures. Then a smaller count can only mean
    // that some id has no template, and nothing has been written yet.
    if (TL_TRY(templates_->FindByIDs(ids)).size() != ids.size()) return Fail(ErrTimedServiceTemplateNotFound);
    return templates_->Reorder(ids);
}

Status TimedServiceTemplateService::Delete(uint64_t id) const {
    TL_TRY(Find(id));
    // Find has already answered for an unknown id; 0 here covers a template deleted between the
    // two calls.
    if (TL_TRY(templates_->Delete(id)) == 0) return Fail(ErrTimedServiceTemplateNotFound);
    return Ok();
}

// Takes the table repository, not the table service, because Build needs just the lookup by id.
std::shared_ptr<TimedServiceTemplateService> NewTimedServiceTemplateService(
    std::shared_ptr<repository::TimedServiceTemplateRepository> templates,
    std::shared_ptr<repository::TimedServiceTableRepository> tables) {
    return std::make_shared<TimedServiceTemplateService>(std::move(templates), std::move(tables));
}

}  // namespace tellam::service
