#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"
#include "controller/events.h"
#include "controller/guard.h"
#include "controller/window/window_opener.h"
#include "infra/logger/logger.h"
#include "infra/validator/schema.h"
#include "platform/shell/app.h"
#include "service/bill/bill_service.h"
#include "service/timescard/times_card_service.h"

// The windows of the bound service "Bill": the till, opened empty, for a
// member, for a member while keeping the cart, or prepared for a count-card
// checkout; the detail window of one bill; and the bill row menu.
namespace tellam::controller {

inline constexpr std::string_view kPosMemberSelect = "pos-member-select";
inline constexpr std::string_view kPosMemberSelectKeep = "pos-member-select-keep";
inline constexpr std::string_view kPosTimesCardCheckout = "pos-times-card-checkout";
inline constexpr std::string_view kBillRowMenu = "bill-row-menu";

// What the till is told when it is opened for a count-card checkout: the
// card's plan under a request id (the reason stays behind, the hint speaks
// for it); the route carries the same. `ItemID` and `CardID` are 0 when not
// fixed.
struct PosTimesCardCheckout : service::TimesCardCheckoutPlan {
    std::string RequestID;

    bool operator==(const PosTimesCardCheckout&) const = default;

    static constexpr auto Schema() {
        using R = PosTimesCardCheckout;
        namespace v = infra::validator;
        return v::Record<R>("PosTimesCardCheckout", v::Field("RequestID", &R::RequestID, "requestId"),
                            v::Field("MemberID", &R::MemberID, "memberId"), v::Field("ItemID", &R::ItemID, "itemId"),
                            v::Field("CardID", &R::CardID, "cardId"), v::Field("Hint", &R::Hint, "hint"));
    }
};

// The till of a member (0: none chosen): "/pos" or "/pos?memberId=7". Every
// layout is drawn by the one till page, so the layout does not change it.
std::string posRoute(uint64_t memberID);

// The till prepared for a count-card checkout: the plan and the request id
// as a form-encoded query, keys in byte order, the item left out when it is
// 0, the card when it is 0 and the hint when it is empty.
std::string posTimesCardCheckoutRoute(const service::TimesCardCheckoutPlan& plan, std::string_view requestID);

// "<Unix nanoseconds>-<sequence>": the sequence is the program's own, from 1,
// so that two requests in one nanosecond still differ.
std::string newPosTimesCardRequestID(const base::Clock& clock);

// The window request of the till at `route`, no switch event.
WindowRequest PosWindow(std::string route, Present present);
// The window request of one bill's detail window.
WindowRequest BillDetailWindow(uint64_t billID, Present present);

// Whether an open till keeps its cart while it switches to the member.
enum class KeepCart : bool { No = false, Yes = true };

// One opening of the till. With a count-card request the till opens at its
// route and is sent the request once it is there; without one it opens for
// the member, and an open till switches to that member.
struct PosOpening {
    Present present = Present::No;
    uint64_t MemberID = 0;
    KeepCart keep = KeepCart::No;
    std::optional<PosTimesCardCheckout> card;
};

// A count card's checkout plan, as the count-card service makes it.
using CheckoutPlanSource = std::function<Result<service::TimesCardCheckoutPlan>(uint64_t cardID)>;

// What the windows need beyond the bill controller's own parts.
struct BillWindowSources {
    std::shared_ptr<WindowOpener> windows;  // null: nothing opens ("应用尚未就绪")
    CheckoutPlanSource plans;               // null: no card can be found
    const base::Clock* clock = nullptr;     // the program's clock; required to open a window, must outlive them
};

// The window methods of "Bill". Any logged-in operator may open them; the
// pool's failure to make a window is the pool's to log, not the caller's.
class BillWindows {
public:
    BillWindows(std::shared_ptr<service::BillService> bills, std::shared_ptr<const Guard> guard,
                std::shared_ptr<const Events> events, BillWindowSources sources);

    [[nodiscard]] Status OpenPosWindow() const;
    [[nodiscard]] Status OpenPosWithMember(uint64_t memberID) const;
    [[nodiscard]] Status OpenPosWithMemberKeepOrder(uint64_t memberID) const;
    [[nodiscard]] Status OpenPosWithTimesCard(uint64_t cardID) const;
    [[nodiscard]] Status OpenDetailWindow(uint64_t billID) const;

    // The openers behind the bound ones, also for the WeChat link, the row
    // menus and the AI connector.
    [[nodiscard]] Status openPos(const PosOpening& opening) const;
    [[nodiscard]] Status openDetailWindow(uint64_t billID, Present present) const;

private:
    std::shared_ptr<service::BillService> bills_;
    std::shared_ptr<const Guard> guard_;
    std::shared_ptr<const Events> events_;
    BillWindowSources sources_;
};

// The row menu of the bill lists: "查看账单详情" opens the detail window of
// the row's bill through `openDetail`. Data that is no bill id, and a
// failed opening, are logged; the page is told nothing.
[[nodiscard]] Status RegisterBillRowContextMenu(platform::shell::App& app,
                                                std::function<Status(uint64_t billID)> openDetail,
                                                std::shared_ptr<infra::logger::Logger> log);

}  // namespace tellam::controller
