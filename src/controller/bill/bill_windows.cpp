/*
 * Builds the routes and window requests of the till and of the bill detail, and opens them through
 * the window pool. The bound till methods each fill a PosOpening and hand it to openPos, which
 * checks the login, then the application, and then acquires the window; openDetailWindow does the
 * same with a bill lookup in between. An open till hears of a new member through the request's
 * switch event, and of a count-card checkout through an event emitted after the window is
 * acquired. The row menu reaches the detail only through the callback it is given.
 */
#include "controller/bill/bill_windows.h"

#include <atomic>
#include <chrono>
#include <map>

#include <fmt/format.h>

#include "base/assert.h"
#include "controller/bill/bill_controller.h"
#include "controller/openers.h"
#include "controller/picker_query.h"
#include "controller/row_menu.h"

namespace tellam::controller {

std::string posRoute(uint64_t memberID) {
    if (memberID == 0) return "/pos";
    return fmt::format("/pos?memberId={}", memberID);
}

std::string posTimesCardCheckoutRoute(const service::TimesCardCheckoutPlan& plan, std::string_view requestID) {
    // The map sorts its keys, which gives the query its fixed order: cardId, hint, itemId,
    // memberId, requestId.
    std::map<std::string, std::string> query;
    query["requestId"] = std::string(requestID);
    query["memberId"] = std::to_string(plan.MemberID);
    if (plan.ItemID != 0) query["itemId"] = std::to_string(plan.ItemID);
    if (plan.CardID != 0) query["cardId"] = std::to_string(plan.CardID);
    if (!plan.Hint.empty()) query["hint"] = plan.Hint;
    return "/pos?" + EncodeQuery(query);
}

std::string newPosTimesCardRequestID(const base::Clock& clock) {
    // One counter for the whole process. fetch_add returns the old value, so the + 1 below makes
    // the first suffix 1; relaxed order is enough because only the number itself must be unique.
    static std::atomic<uint64_t> sequence{0};
    const auto nanos =
        std::chrono::duration_cast<std::chrono::nanoseconds>(clock.Now().time_since_epoch()).count();
    return fmt::format("{}-{}", nanos, sequence.fetch_add(1, std::memory_order_relaxed) + 1);
}

WindowRequest PosWindow(std::string route, Present present) {
    WindowRequest r = PopupRequest("pos", std::move(route), "收银台", {1080, 700, 1080, 700}, "pos");
    r.Present = present == Present::Yes;
    return r;
}

WindowRequest BillDetailWindow(uint64_t billID, Present present) {
    // The bill id is part of the first argument, so bill 12 asks for "bill-detail-12" and bill 13
    // for another window; the last argument stays "bill-detail" for both.
    WindowRequest r = PopupRequest(fmt::format("bill-detail-{}", billID), fmt::format("/bill-detail/{}", billID),
                                   fmt::format("账单详情 · #{}", billID), {800, 700, 680, 640}, "bill-detail");
    r.Present = present == Present::Yes;
    return r;
}

BillWindows::BillWindows(std::shared_ptr<service::BillService> bills, std::shared_ptr<const Guard> guard,
                         std::shared_ptr<const Events> events, BillWindowSources sources)
    : bills_(std::move(bills)), guard_(std::move(guard)), events_(std::move(events)), sources_(std::move(sources)) {
    // Calling an empty std::function throws, so a missing source is replaced by one that fails for
    // every card, and OpenPosWithTimesCard can call it without a check.
    if (!sources_.plans) {
        sources_.plans = [](uint64_t) -> Result<service::TimesCardCheckoutPlan> {
            return Fail(service::ErrTimesCardNotFound);
        };
    }
}

Status BillWindows::OpenPosWindow() const { return openPos({}); }

Status BillWindows::OpenPosWithMember(uint64_t memberID) const {
    PosOpening o;
    o.MemberID = memberID;
    return openPos(o);
}

Status BillWindows::OpenPosWithMemberKeepOrder(uint64_t memberID) const {
    PosOpening o;
    o.MemberID = memberID;
    o.keep = KeepCart::Yes;
    return openPos(o);
}

Status BillWindows::OpenPosWithTimesCard(uint64_t cardID) const {
    // Checked here although openPos checks again, so that no plan is asked for while nobody is
    // logged in.
    TL_TRY(guard_->RequireLogin());
    auto plan = TL_TRY(sources_.plans(cardID));
    TL_ASSERT(sources_.clock != nullptr);
    PosOpening o;
    o.card = PosTimesCardCheckout{std::move(plan), newPosTimesCardRequestID(*sources_.clock)};
    return openPos(o);
}

Status BillWindows::OpenDetailWindow(uint64_t billID) const { return openDetailWindow(billID, Present::No); }

Status BillWindows::openPos(const PosOpening& o) const {
    TL_TRY(guard_->RequireLogin());
    // A null opener counts as an application that is not ready. The login comes first, so a
    // logged-out caller gets the login error in either case.
    WindowOpener* windows = sources_.windows.get();
    if (!windows || !windows->AppExists()) return Fail(ErrAppNotReady);
    // A card decides the route alone: the opening's own MemberID and keep are then ignored, since
    // the plan brings its member.
    WindowRequest request =
        PosWindow(o.card ? posTimesCardCheckoutRoute(*o.card, o.card->RequestID) : posRoute(o.MemberID), o.present);
    if (!o.card) {
        // The pool sends it only to a till that is open already, and only
        // for a member; a new till reads the member from its route.
        request.SwitchEvent = std::string(o.keep == KeepCart::Yes ? kPosMemberSelectKeep : kPosMemberSelect);
        request.SwitchID = o.MemberID;
    }
    // A window the pool could not make is logged by the pool; the operator
    // may simply ask again.
    auto window = windows->Acquire(request);
    if (o.card && window) {
        // An open till keeps its route, so it learns of the request only
        // here; a new one hears it twice and goes by the request id.
        events_->Emit(std::string(kPosTimesCardCheckout), nlohmann::json(*o.card), *window);
    }
    return Ok();
}

Status BillWindows::openDetailWindow(uint64_t billID, Present present) const {
    TL_TRY(guard_->RequireLogin());
    // Tested before the lookup, so that id 0 gets its own error and not that of a missing bill.
    if (billID == 0) return Fail(ErrBillIDRequired);
    // Only the bill's existence matters here: the result is dropped, and a failed lookup returns
    // its error before a window is asked for.
    TL_TRY(bills_->GetByID(billID));
    WindowOpener* windows = sources_.windows.get();
    if (!windows || !windows->AppExists()) return Fail(ErrAppNotReady);
    windows->Acquire(BillDetailWindow(billID, present));
    return Ok();
}

Status RegisterBillRowContextMenu(platform::shell::App& app, std::function<Status(uint64_t billID)> openDetail,
                                  std::shared_ptr<infra::logger::Logger> log) {
    auto menu = platform::shell::Menu::New();
    // The handler owns openDetail and shares the logger, because a click comes after this function
    // has returned.
    menu->AddText("查看账单详情", [openDetail = std::move(openDetail), log](const platform::shell::MenuClick& click) {
        const std::string data = RowMenuData(click.context);
        auto id = RowMenuID(data);
        if (!id) {
            log->Error("bill row context menu: invalid data", {{"data", data}});
            return;
        }
        if (auto st = openDetail(*id); !st) {
            log->Error("bill row context menu: open detail failed", {{"id", *id}, {"error", st.error()}});
        }
    });
    return app.RegisterContextMenu(std::string(kBillRowMenu), menu);
}

}  // namespace tellam::controller
