#include "controller/timescard/times_card_template_controller.h"

#include "base/text.h"
#include "base/time_text.h"
#include "controller/binding.h"

namespace tellam::controller {

namespace {

constexpr const char* kChanged = "times-card-template-changed";

service::TimesCardTemplateInput InputOf(const TimesCardTemplateSaveRequest& req) {
    service::TimesCardTemplateInput in;
    in.Name = base::TrimSpace(req.Name);
    in.Duration = model::TimesCardDuration(req.Duration);
    in.CustomDays = req.CustomDays;
    in.ItemIDs = req.ItemIDs;
    in.TotalTimes = req.TotalTimes;
    in.DailyLimit = req.DailyLimit;
    in.Amount = req.Amount;
    in.DefaultRemark = base::TrimSpace(req.DefaultRemark);
    in.Sort = req.Sort;
    return in;
}

}  // namespace

void TimesCardTemplateController::Changed() const {
    if (d_.events) d_.events->Emit(kChanged, true);
}

TimesCardTemplateResponse TimesCardTemplateController::toResponse(const service::TimesCardTemplateView& v) {
    const auto& t = v.Template;
    TimesCardTemplateResponse r;
    r.ID = t.ID;
    r.CreatedAt = base::FormatTimeText(t.CreatedAt);
    r.UpdatedAt = base::FormatTimeText(t.UpdatedAt);
    r.Name = t.Name;
    r.Duration = t.Duration.str();
    r.CustomDays = t.CustomDays;
    r.TotalTimes = t.TotalTimes;
    r.DailyLimit = t.DailyLimit;
    r.OpenAmount = t.OpenAmount;
    r.DefaultRemark = t.DefaultRemark;
    r.AllItems = t.AllItems;
    r.Enabled = t.Enabled;
    r.Sort = t.Sort;
    r.Valid = v.Valid;
    r.Items.reserve(v.Items.size());
    for (const auto& i : v.Items) r.Items.push_back({i.ConsumeItemID, i.ItemName, i.Status.str()});
    return r;
}

Result<TimesCardTemplateListResponse> TimesCardTemplateController::List(TimesCardTemplateListRequest req) const {
    TL_TRY(d_.guard->RequireLogin());
    if (req.Page == 0 && req.PageSize > 0) req.Page = 1;
    TL_CHECK(d_.validator->Validate(req));
    auto page = TL_TRY(d_.templates->List({req.Page, req.PageSize, req.EnabledOnly}));
    TimesCardTemplateListResponse out;
    out.Total = page.Total;
    out.List.reserve(page.Rows.size());
    for (const auto& v : page.Rows) out.List.push_back(toResponse(v));
    return out;
}

Result<TimesCardTemplateResponse> TimesCardTemplateController::Get(uint64_t id) const {
    TL_TRY(d_.guard->RequireLogin());
    if (id == 0) return Fail(service::ErrTimesCardTemplateIDRequired);
    return toResponse(TL_TRY(d_.templates->GetByID(id)));
}

Result<TimesCardTemplateResponse> TimesCardTemplateController::Create(TimesCardTemplateSaveRequest req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    const auto made = TL_TRY(d_.templates->Create(InputOf(req)));
    Changed();
    return toResponse(TL_TRY(d_.templates->GetByID(made.ID)));
}

Status TimesCardTemplateController::Update(TimesCardTemplateUpdateRequest req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    TL_CHECK(d_.templates->Update(req.ID, InputOf(req)));
    Changed();
    return Ok();
}

Status TimesCardTemplateController::Reorder(const TimesCardTemplateReorderRequest& req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    TL_CHECK(d_.templates->Reorder(*req.IDs));
    Changed();
    return Ok();
}

Status TimesCardTemplateController::SetEnabled(const TimesCardTemplateSetEnabledRequest& req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    TL_CHECK(d_.templates->SetEnabled(req.ID, req.Enabled));
    Changed();
    return Ok();
}

Status TimesCardTemplateController::Delete(uint64_t id) const {
    TL_TRY(d_.guard->RequireManager());
    if (id == 0) return Fail(service::ErrTimesCardTemplateIDRequired);
    TL_CHECK(d_.templates->Delete(id));
    Changed();
    return Ok();
}

std::shared_ptr<TimesCardTemplateController> NewTimesCardTemplate(TimesCardTemplateDeps deps) {
    return std::make_shared<TimesCardTemplateController>(std::move(deps));
}

platform::shell::BoundService BindTimesCardTemplate(std::shared_ptr<TimesCardTemplateController> c) {
    platform::shell::BoundService s("TimesCardTemplate");
    BindMethod(s, "List", c, &TimesCardTemplateController::List);
    BindMethod(s, "Get", c, &TimesCardTemplateController::Get);
    BindMethod(s, "Create", c, &TimesCardTemplateController::Create);
    BindMethod(s, "Update", c, &TimesCardTemplateController::Update);
    BindMethod(s, "Reorder", c, &TimesCardTemplateController::Reorder);
    BindMethod(s, "SetEnabled", c, &TimesCardTemplateController::SetEnabled);
    BindMethod(s, "Delete", c, &TimesCardTemplateController::Delete);
    return s;
}

}  // namespace tellam::controller
