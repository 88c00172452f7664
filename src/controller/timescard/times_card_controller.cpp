#include "controller/timescard/times_card_controller.h"

#include <functional>
#include <optional>

#include <fmt/format.h>

#include "base/text.h"
#include "controller/binding.h"
#include "controller/commission_access.h"
#include "controller/row_menu.h"
#include "model/dates.h"
#include "model/times_card_rules.h"

namespace tellam::controller {

Status TimesCardController::FillUsage(std::vector<model::TimesCard>& cards) const {
    if (cards.empty()) return Ok();
    std::vector<uint64_t> ids;
    ids.reserve(cards.size());
    for (const auto& c : cards) ids.push_back(c.ID);
    auto usage = TL_TRY(d_.cards->Usage(ids));
    // A card without bills has no entry: no uses at all.
    for (auto& c : cards) {
        auto it = usage.find(c.ID);
        c.UsedTotal = it == usage.end() ? 0 : it->second.Total;
        c.UsedToday = it == usage.end() ? 0 : it->second.Today;
    }
    return Ok();
}

Result<TimesCardListResponse> TimesCardController::List(TimesCardListRequest req) const {
    TL_TRY(d_.guard->RequireLogin());
    if (req.Page == 0) req.Page = 1;
    if (req.PageSize == 0) req.PageSize = 10;
    TL_CHECK(d_.validator->Validate(req));
    service::TimesCardListQuery q;
    q.Page = req.Page;
    q.PageSize = req.PageSize;
    q.MemberID = req.MemberID;
    q.Duration = req.Duration;
    q.Status = req.Status;
    auto page = TL_TRY(d_.cards->List(q));
    TL_CHECK(FillUsage(page.Rows));
    const auto today = model::Today(clock_);
    TimesCardListResponse out;
    out.Total = page.Total;
    out.List.reserve(page.Rows.size());
    for (const auto& c : page.Rows) out.List.push_back(toTimesCardResponse(c, today));
    return out;
}

Result<TimesCardResponse> TimesCardController::Get(uint64_t id) const {
    TL_TRY(d_.guard->RequireLogin());
    if (id == 0) return Fail(ErrTimesCardIDRequired);
    std::vector<model::TimesCard> one{TL_TRY(d_.cards->GetByID(id))};
    TL_CHECK(FillUsage(one));
    return toTimesCardResponse(one.front(), model::Today(clock_));
}

Result<TimesCardResponse> TimesCardController::Open(const TimesCardOpenRequest& req) const {
    auto session = TL_TRY(d_.guard->RequireLogin());
    TL_CHECK(d_.validator->Validate(req));
    // Staff may be named by anyone; what they are paid only by a manager.
    if (req.Commission) TL_CHECK(requirePrepaidCommissionAccess(*d_.guard));
    service::TimesCardOpenInput in;
    in.MemberID = req.MemberID;
    in.TemplateID = req.TemplateID;
    in.Duration = model::TimesCardDuration(req.Duration);
    in.CustomDays = req.CustomDays;
    if (!req.StartDate.empty()) in.StartDate = TL_TRY(model::ParseDate(req.StartDate));
    in.ItemIDs = req.ItemIDs;
    in.TotalTimes = req.TotalTimes;
    in.DailyLimit = req.DailyLimit;
    in.Amount = req.Amount;
    in.PayChannel = req.PayChannel;
    in.Remark = base::TrimSpace(req.Remark);
    in.OperatorID = session.AdminID;
    in.EmployeeIDs = req.EmployeeIDs;
    if (req.Commission) in.Commission = req.Commission->ToService();
    auto card = TL_TRY(d_.cards->Open(in));
    return toTimesCardResponse(card, model::Today(clock_));
}

Status TimesCardController::Void(const TimesCardVoidRequest& req) const {
    auto session = TL_TRY(d_.guard->RequireLogin());
    TL_CHECK(d_.validator->Validate(req));
    return d_.cards->Void(req.ID, base::TrimSpace(req.Remark), session.AdminID);
}

Result<std::vector<TimesCardUsabilityResponse>> TimesCardController::ListForItem(
    const TimesCardUsabilityRequest& req) const {
    TL_TRY(d_.guard->RequireLogin());
    TL_CHECK(d_.validator->Validate(req));
    auto cards = TL_TRY(d_.cards->ListForItem(req.MemberID, req.ItemID));
    const auto today = model::Today(clock_);
    std::vector<TimesCardUsabilityResponse> out;
    out.reserve(cards.size());
    for (const auto& u : cards) out.push_back({toTimesCardResponse(u.Card, today), u.Reason.str()});
    return out;
}

Result<TimesCardPreviewExpireResponse> TimesCardController::PreviewExpireDate(
    const TimesCardPreviewExpireRequest& req) const {
    TL_TRY(d_.guard->RequireLogin());
    TL_CHECK(d_.validator->Validate(req));
    // Only a preview: a start in the past still answers, the opening refuses it.
    TimesCardPreviewExpireResponse out;
    out.StartDate = req.StartDate.empty() ? model::Today(clock_)
                                          : model::NormalizeDate(TL_TRY(model::ParseDate(req.StartDate)));
    auto expire = model::ExpireDate(model::TimesCardDuration(req.Duration), out.StartDate, req.CustomDays);
    if (!expire) return Fail(service::ErrTimesCardDurationInvalid);
    out.ExpireDate = *expire;
    return out;
}

Status TimesCardController::OpenCardWindow() const { return openCardWindow(0, Present::No); }

Status TimesCardController::OpenCardWithMember(uint64_t memberID) const {
    return openCardWindow(memberID, Present::No);
}

Status TimesCardController::OpenDetailWindow(uint64_t id) const { return openDetailWindow(id, Present::No); }

WindowRequest TimesCardOpenWindow(uint64_t memberID, bool present) {
    WindowRequest r = PopupRequest("times-card-open",
                                   memberID == 0 ? "/times-card-open" : fmt::format("/times-card-open?memberId={}", memberID),
                                   "计次卡开卡", {640, 700, 640, 700}, "times-card-open");
    // One card-opening window: open already, it switches to the member asked for.
    r.SwitchEvent = std::string(kTimesCardOpenMemberSelect);
    r.SwitchID = memberID;
    r.Present = present;
    return r;
}

WindowRequest TimesCardDetailWindow(uint64_t id, bool present) {
    WindowRequest r = PopupRequest(fmt::format("times-card-detail-{}", id), fmt::format("/times-card-detail/{}", id),
                                   fmt::format("计次卡详情 · #{}", id), {900, 700, 640, 640}, "times-card-detail");
    r.Present = present;
    return r;
}

Status TimesCardController::openCardWindow(uint64_t memberID, Present present) const {
    TL_TRY(d_.guard->RequireLogin());
    if (!d_.windows || !d_.windows->AppExists()) return Fail(ErrAppNotReady);
    // A window that could not be made has been logged by the pool; the
    // operator may simply ask again.
    d_.windows->Acquire(TimesCardOpenWindow(memberID, present == Present::Yes));
    return Ok();
}

Status TimesCardController::openDetailWindow(uint64_t id, Present present) const {
    TL_TRY(d_.guard->RequireLogin());
    if (id == 0) return Fail(ErrTimesCardIDRequired);
    // A voided card has no detail window.
    TL_TRY(d_.cards->GetByID(id));
    if (!d_.windows || !d_.windows->AppExists()) return Fail(ErrAppNotReady);
    d_.windows->Acquire(TimesCardDetailWindow(id, present == Present::Yes));
    return Ok();
}

std::shared_ptr<TimesCardController> NewTimesCard(TimesCardDeps deps, const base::Clock& clock) {
    return std::make_shared<TimesCardController>(std::move(deps), clock);
}

platform::shell::BoundService BindTimesCard(std::shared_ptr<TimesCardController> c) {
    platform::shell::BoundService s("TimesCard");
    BindMethod(s, "List", c, &TimesCardController::List);
    BindMethod(s, "Get", c, &TimesCardController::Get);
    BindMethod(s, "Open", c, &TimesCardController::Open);
    BindMethod(s, "Void", c, &TimesCardController::Void);
    BindMethod(s, "ListForItem", c, &TimesCardController::ListForItem);
    BindMethod(s, "PreviewExpireDate", c, &TimesCardController::PreviewExpireDate);
    BindMethod(s, "OpenCardWindow", c, &TimesCardController::OpenCardWindow);
    BindMethod(s, "OpenCardWithMember", c, &TimesCardController::OpenCardWithMember);
    BindMethod(s, "OpenDetailWindow", c, &TimesCardController::OpenDetailWindow);
    return s;
}

namespace {

class TimesCardDetailOpener final : public TimesCardOpener {
public:
    explicit TimesCardDetailOpener(std::function<Result<std::shared_ptr<TimesCardController>>()> controller)
        : controller_(std::move(controller)) {}

    Status OpenDetailWindow(uint64_t cardID) override {
        auto c = TL_TRY(controller_());
        return c->openDetailWindow(cardID, Present::Yes);
    }

private:
    std::function<Result<std::shared_ptr<TimesCardController>>()> controller_;
};

}  // namespace

std::shared_ptr<TimesCardOpener> NewTimesCardDetailOpener(
    std::function<Result<std::shared_ptr<TimesCardController>>()> controller) {
    return std::make_shared<TimesCardDetailOpener>(std::move(controller));
}

Status RegisterTimesCardRowContextMenu(platform::shell::App& app, std::shared_ptr<const TimesCardController> cards,
                                       std::shared_ptr<infra::logger::Logger> log) {
    auto menu = platform::shell::Menu::New();
    menu->AddText("查看计次卡详情", [cards, log](const platform::shell::MenuClick& click) {
        const std::string data = RowMenuData(click.context);
        auto id = RowMenuID(data);
        if (!id) {
            log->Error("times card row context menu: invalid data", {{"data", data}});
            return;
        }
        if (auto st = cards->openDetailWindow(*id, Present::No); !st) {
            log->Error("times card row context menu: open detail failed", {{"id", *id}, {"error", st.error()}});
        }
    });
    return app.RegisterContextMenu(std::string(kTimesCardRowMenu), menu);
}

}  // namespace tellam::controller
