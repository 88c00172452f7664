/*
 * Serves the times card screens: it checks the login and the request, brings dates and remarks
 * into shape and leaves the card rules to the service. Opening a window takes another path,
 * through openCardWindow or openDetailWindow, which build a WindowRequest and hand it to the
 * window pool. The bound methods, the opener and the row menu share these two, so the same checks
 * hold whichever way a window is asked for.
 */
#include "controller/timescard/times_card_controller.h"

#include <functional>

#include <fmt/format.h>

#include "base/text.h"
#include "controller/binding.h"
#include "controller/commission_access.h"
#include "controller/row_menu.h"
#include "model/dates.h"

namespace tellam::controller {

Result<service::TimesCardListResponse> TimesCardController::List(service::TimesCardListRequest req) const {
    TL_TRY(d_.guard->RequireLogin());
    // Both defaults are filled in before Validate, so an empty request reads as page 1 with 10
    // rows.
    if (req.Page == 0) req.Page = 1;
    if (req.PageSize == 0) req.PageSize = 10;
    TL_CHECK(d_.validator->Validate(req));
    return d_.cards->List(req);
}

Result<service::TimesCardResponse> TimesCardController::Get(uint64_t id) const {
    TL_TRY(d_.guard->RequireLogin());
    if (id == 0) return Fail(ErrTimesCardIDRequired);
    return d_.cards->Get(id);
}

// Takes the request by value because the remark is trimmed in place before the service sees it.
// The session is kept for its AdminID, which records who opened the card.
Result<service::TimesCardResponse> TimesCardController::Open(service::TimesCardOpenRequest req) const {
    auto session = TL_TRY(d_.guard->RequireLogin());
    TL_CHECK(d_.validator->Validate(req));
    // Staff may be named by anyone; what they are paid only by a manager.
    if (req.Commission) TL_CHECK(requirePrepaidCommissionAccess(*d_.guard));
    // An empty date leaves start at the zero time point, which is how the service is told that
    // none was given; text that does not parse ends the call with the parse error.
    model::TimePoint start{};
    if (!req.StartDate.empty()) start = TL_TRY(model::ParseDate(req.StartDate));
    // Validate has judged the remark as typed; the service gets it without the blanks at either
    // end.
    req.Remark = base::TrimSpace(req.Remark);
    return d_.cards->Open(req, start, session.AdminID);
}

Status TimesCardController::Void(const TimesCardVoidRequest& req) const {
    auto session = TL_TRY(d_.guard->RequireLogin());
    TL_CHECK(d_.validator->Validate(req));
    // The account comes from the session and not from the request, so a caller cannot void a card
    // in another's name.
    return d_.cards->Void(req.ID, base::TrimSpace(req.Remark), session.AdminID);
}

Result<std::vector<service::TimesCardUsabilityResponse>> TimesCardController::ListForItem(
    const TimesCardUsabilityRequest& req) const {
    TL_TRY(d_.guard->RequireLogin());
    TL_CHECK(d_.validator->Validate(req));
    return d_.cards->ListForItem(req.MemberID, req.ItemID);
}

Result<service::TimesCardPreviewExpireResponse> TimesCardController::PreviewExpireDate(
    const TimesCardPreviewExpireRequest& req) const {
    TL_TRY(d_.guard->RequireLogin());
    TL_CHECK(d_.validator->Validate(req));
    // The date is read just as in Open, so the same text gives the preview and the opening the
    // same start.
    model::TimePoint start{};
    if (!req.StartDate.empty()) start = TL_TRY(model::ParseDate(req.StartDate));
    return d_.cards->PreviewExpireDate(req.Duration, start, req.CustomDays);
}

// Member 0 stands for no member chosen.
Status TimesCardController::OpenCardWindow() const { return openCardWindow(0, Present::No); }

Status TimesCardController::OpenCardWithMember(uint64_t memberID) const {
    return openCardWindow(memberID, Present::No);
}

Status TimesCardController::OpenDetailWindow(uint64_t id) const { return openDetailWindow(id, Present::No); }

// Member 7 gives the path "/times-card-open?memberId=7"; member 0 leaves the query out. The
// window's key is the same for every member, which is what makes it a single window.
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

// The key carries the id, so each card gets a window of its own: card 12 opens as
// "times-card-detail-12". The last argument is the same for all cards. No switch event is set,
// since such a window stays with its card.
WindowRequest TimesCardDetailWindow(uint64_t id, bool present) {
    WindowRequest r = PopupRequest(fmt::format("times-card-detail-{}", id), fmt::format("/times-card-detail/{}", id),
                                   fmt::format("计次卡详情 · #{}", id), {900, 700, 640, 640}, "times-card-detail");
    r.Present = present;
    return r;
}

Status TimesCardController::openCardWindow(uint64_t memberID, Present present) const {
    TL_TRY(d_.guard->RequireLogin());
    // A missing window pool and a pool whose app does not exist yet get the same answer; the null
    // test has to come first.
    if (!d_.windows || !d_.windows->AppExists()) return Fail(ErrAppNotReady);
    // A window that could not be made has been logged by the pool; the
    // operator may simply ask again.
    d_.windows->Acquire(TimesCardOpenWindow(memberID, present == Present::Yes));
    // Ok says that the window was asked for, not that it was made, as the result of Acquire is not
    // looked at.
    return Ok();
}

Status TimesCardController::openDetailWindow(uint64_t id, Present present) const {
    TL_TRY(d_.guard->RequireLogin());
    if (id == 0) return Fail(ErrTimesCardIDRequired);
    // A voided card has no detail window.
    TL_TRY(d_.cards->GetByID(id));
    // Asked after the card lookup, so an unknown card is reported as such even while the app is
    // not ready. The lookup serves only for its failure; the card itself is dropped.
    if (!d_.windows || !d_.windows->AppExists()) return Fail(ErrAppNotReady);
    d_.windows->Acquire(TimesCardDetailWindow(id, present == Present::Yes));
    return Ok();
}

std::shared_ptr<TimesCardController> NewTimesCard(TimesCardDeps deps) {
    return std::make_shared<TimesCardController>(std::move(deps));
}

// The two window methods that take a Present are left out: callers by name reach them through the
// public forms, which pass Present::No.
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

// Lets other code open a card's detail window through the TimesCardOpener interface, without
// holding the controller.
class TimesCardDetailOpener final : public TimesCardOpener {
public:
    explicit TimesCardDetailOpener(std::function<Result<std::shared_ptr<TimesCardController>>()> controller)
        : controller_(std::move(controller)) {}

    Status OpenDetailWindow(uint64_t cardID) override {
        // The controller is fetched at each call and not at construction, so the opener can be
        // made before the controller is. A failed fetch is returned to the caller.
        auto c = TL_TRY(controller_());
        // Unlike the bound method this asks for Present::Yes; login, id and card are still checked
        // inside.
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
    // The handler holds its own shared pointers, so the controller and the logger live at least as
    // long as the menu item.
    menu->AddText("查看计次卡详情", [cards, log](const platform::shell::MenuClick& click) {
        const std::string data = RowMenuData(click.context);
        auto id = RowMenuID(data);
        // Row data that yields no id is logged with its text and the click is dropped; *id below
        // relies on this return.
        if (!id) {
            log->Error("times card row context menu: invalid data", {{"data", data}});
            return;
        }
        // A click has no caller to answer, so a refusal, such as a missing login or a voided card,
        // goes to the log only.
        if (auto st = cards->openDetailWindow(*id, Present::No); !st) {
            log->Error("times card row context menu: open detail failed", {{"id", *id}, {"error", st.error()}});
        }
    });
    return app.RegisterContextMenu(std::string(kTimesCardRowMenu), menu);
}

}  // namespace tellam::controller
