/*
 * Wires the member side of the program, from repositories over the shared database up to the
 * controllers that the pages call. Each getter builds its object at first request, inside a step
 * that asks for what it needs, partly from other areas: the guard from the admin area, windows
 * from the window area, record counts from the bill, stored value and points areas. Providers, the
 * detail opener and the row menu hold callbacks instead of finished controllers, so they can be
 * made early. Those callbacks capture this area, which must outlive them.
 */
#include "app/wire_members.h"

#include <functional>

#include "app/wire_admin.h"
#include "app/wire_bills.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "app/wire_points.h"
#include "app/wire_stored_value.h"
#include "app/wire_timed.h"
#include "app/wire_times_cards.h"
#include "app/wire_window.h"
#include "controller/member/member_controller.h"
#include "controller/member/member_level.h"
#include "controller/member/member_picker.h"
#include "controller/member/member_row_menu.h"
#include "controller/recharge/recharge_controller.h"
#include "controller/shell_link.h"
#include "controller/timescard/times_card_controller.h"
#include "controller/withdrawal/withdrawal_controller.h"
#include "repository/bill/bill_repository.h"
#include "repository/member/member_level_repository.h"
#include "repository/member/member_repository.h"
#include "service/bill/bill_records.h"
#include "service/bill/bill_service.h"
#include "service/member/member_level_service.h"
#include "service/member/member_service.h"
#include "service/points/points_service.h"
#include "service/trade/trade_records.h"
#include "service/trade/trade_service.h"

namespace tellam::app {

Result<std::shared_ptr<repository::MemberRepository>> MembersArea::MemberRepository() {
    return memberRepo_.Get(c_.TraceLog(), "MemberRepository",
                           [this]() -> Result<std::shared_ptr<repository::MemberRepository>> {
                               // The database is asked for only when the repository is, so the
                               // first repository request may be what opens it. A failure to open
                               // comes back as the error of this getter.
                               return repository::NewMemberRepository(TL_TRY(c_.Area<CoreArea>().Database()),
                                                                      c_.Clock());
                           });
}

Result<std::shared_ptr<repository::MemberLevelRepository>> MembersArea::MemberLevelRepository() {
    return levelRepo_.Get(c_.TraceLog(), "MemberLevelRepository",
                          [this]() -> Result<std::shared_ptr<repository::MemberLevelRepository>> {
                              return repository::NewMemberLevelRepository(
                                  TL_TRY(c_.Area<CoreArea>().Database()), c_.Clock());
                          });
}

Result<std::shared_ptr<repository::BillRepository>> MembersArea::BillRepository() {
    return billRepo_.Get(c_.TraceLog(), "BillRepository",
                         [this]() -> Result<std::shared_ptr<repository::BillRepository>> {
                             // Bill reads for the member service; the bill records on the detail
                             // window are counted through the bill service instead.
                             return repository::NewBillRepository(TL_TRY(c_.Area<CoreArea>().Database()), c_.Clock());
                         });
}

Result<std::shared_ptr<service::MemberService>> MembersArea::MemberService() {
    return members_.Get(c_.TraceLog(), "MemberService", [this]() -> Result<std::shared_ptr<service::MemberService>> {
        // One after the other, so the build order is the same on every compiler.
        auto members = TL_TRY(MemberRepository());
        // Written as separate statements because C++ leaves the order of evaluating function
        // arguments open. The order also decides which error is reported when several of these
        // would fail.
        auto levels = TL_TRY(MemberLevelRepository());
        auto bills = TL_TRY(BillRepository());
        return service::NewMemberService(members, levels, bills, c_.Clock());
    });
}

Result<std::shared_ptr<service::MemberLevelService>> MembersArea::MemberLevelService() {
    return levels_.Get(c_.TraceLog(), "MemberLevelService",
                       [this]() -> Result<std::shared_ptr<service::MemberLevelService>> {
                           return service::NewMemberLevelService(TL_TRY(MemberLevelRepository()));
                       });
}

Result<std::shared_ptr<controller::MemberLevelController>> MembersArea::MemberLevelController() {
    return levelController_.Get(c_.TraceLog(), "MemberLevel",
                                [this]() -> Result<std::shared_ptr<controller::MemberLevelController>> {
                                    auto levels = TL_TRY(MemberLevelService());
                                    // The guard belongs to the admin area, so building this
                                    // controller can build parts of that area too.
                                    auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
                                    auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
                                    return controller::NewMemberLevelController(levels, guard, validator);
                                });
}

namespace {

// A count is the total of the member's list, asked for one row.
template <class Query, class Service>
std::function<Result<int64_t>(uint64_t)> CountOf(std::shared_ptr<Service> service) {
    // The lambda holds its own shared pointer, so the service lives as long as the counter does.
    // The query type has to be named by the caller, as it cannot be deduced from the service.
    return [service](uint64_t memberID) -> Result<int64_t> {
        Query q;
        q.Page = 1;
        // One row keeps the list small, since only Total is used. For member 7 with 42 bills the
        // query is page 1, size 1, member 7; the list carries at most one bill, but Total is 42
        // and that is returned. This relies on Total counting every match and not just the page.
        q.PageSize = 1;
        q.MemberID = memberID;
        // A failed list call is returned as an error and so is never mistaken for a count of zero.
        return TL_TRY(service->List(q)).Total;
    };
}

}  // namespace

Result<controller::MemberRecordCounters> MembersArea::RecordCounters() {
    // One after the other, so the build order is the same on every compiler.
    auto bills = TL_TRY(c_.Area<BillsArea>().BillService());
    // Any one of these five services failing fails the whole set, and with it the member
    // controller that is built from it.
    auto trades = TL_TRY(c_.Area<BillsArea>().TradeService());
    auto recharges = TL_TRY(c_.Area<StoredValueArea>().RechargeService());
    auto withdrawals = TL_TRY(c_.Area<StoredValueArea>().WithdrawalService());
    auto points = TL_TRY(c_.Area<PointsArea>().Service());
    controller::MemberRecordCounters counters;
    // Each query type must be the one that the List method of its service takes; a wrong pairing
    // does not compile. Nothing is counted here, the lists are read when a counter is called.
    counters.bills = CountOf<service::BillListRequest>(bills);
    counters.recharges = CountOf<service::RechargeListQuery>(recharges);
    counters.withdrawals = CountOf<service::WithdrawalListQuery>(withdrawals);
    counters.trades = CountOf<service::TradeListRequest>(trades);
    counters.points = CountOf<service::PointListQuery>(points);
    return counters;
}

Result<std::shared_ptr<controller::MemberController>> MembersArea::MemberController() {
    return memberController_.Get(c_.TraceLog(), "Member",
                                 [this]() -> Result<std::shared_ptr<controller::MemberController>> {
                                     auto members = TL_TRY(MemberService());
                                     auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
                                     auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
                                     auto counters = TL_TRY(RecordCounters());
                                     // The window area must not need the member controller to
                                     // build its windows, or the two builds would call each other.
                                     auto windows = TL_TRY(c_.Area<WindowArea>().Windows());
                                     // Carries the address of the container's clock, so the
                                     // controller must not be used after the container is gone.
                                     // The dialogs can be taken before any window exists, because
                                     // they look up the shell through a callback.
                                     controller::MemberFiles files{c_.Area<HostArea>().Dialogs(), &c_.Clock()};
                                     return controller::NewMemberController(members, guard, validator, windows,
                                                                            std::move(counters), std::move(files));
                                 });
}

Result<std::shared_ptr<controller::MemberPicker>> MembersArea::MemberPicker() {
    return picker_.Get(c_.TraceLog(), "MemberPicker", [this]() -> Result<std::shared_ptr<controller::MemberPicker>> {
        auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
        auto windows = TL_TRY(c_.Area<WindowArea>().Windows());
        auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
        return controller::NewMemberPicker(guard, windows, validator);
    });
}

std::shared_ptr<controller::MemberOpener> MembersArea::DetailOpener() {
    // The controller is asked for through a callback, not here. The host area takes this opener in
    // its constructor, while building the controller takes the dialogs from the host area; an
    // immediate build would make each need the other.
    return controller::NewMemberDetailOpener([this] { return MemberController(); });
}

controller::ServiceProvider MembersArea::MemberProvider() {
    // The provider gets the getter and not the controller, so registering the service and building
    // it stay separate steps.
    return controller::ProvideService<controller::MemberController>(
        "Member", [this] { return MemberController(); }, controller::BindMember);
}

controller::ServiceProvider MembersArea::MemberPickerProvider() {
    return controller::ProvideService<controller::MemberPicker>(
        "MemberPicker", [this] { return MemberPicker(); }, controller::BindMemberPicker);
}

controller::ServiceProvider MembersArea::MemberLevelProvider() {
    return controller::ProvideService<controller::MemberLevelController>(
        "MemberLevel", [this] { return MemberLevelController(); }, controller::BindMemberLevel);
}

Status MembersArea::RegisterMemberRowContextMenu() {
    // Without the application there is no page to show the menu in.
    auto shell = c_.Area<HostArea>().Shell();
    // Reported as success, so a run without a window goes on. It also means that a call made
    // before the window shell exists registers no menu and gives no error.
    if (!shell) return Ok();
    using controller::Present;
    // The handlers below look up their controllers at each click. A click on "detail" for member 7
    // calls MemberController(), which on the first click may build the service, repositories and
    // counters, and then opens the window for 7. A build error therefore becomes the status of
    // that click and does not stop the start.
    controller::MemberRowOpeners o;
    o.recharge = [this](uint64_t id) -> Status {
        return TL_TRY(c_.Area<StoredValueArea>().RechargeController())->ShowRechargeWindow(id, Present::No);
    };
    o.withdrawal = [this](uint64_t id) -> Status {
        return TL_TRY(c_.Area<StoredValueArea>().WithdrawalController())->ShowWithdrawalWindow(id, Present::No);
    };
    o.edit = [this](uint64_t id) -> Status { return TL_TRY(MemberController())->ShowEditWindow(id, Present::No); };
    o.detail = [this](uint64_t id) -> Status { return TL_TRY(MemberController())->ShowDetailWindow(id, Present::No); };
    // Checkout and the timed service go through a method of their area, with no controller fetched
    // here; the other handlers fetch the controller and call it directly.
    o.checkout = [this](uint64_t id) -> Status { return c_.Area<BillsArea>().OpenPos(id, Present::No); };
    o.timesCardOpen = [this](uint64_t id) -> Status {
        return TL_TRY(c_.Area<TimesCardsArea>().CardController())->ShowCardWindow(id, Present::No);
    };
    o.timedServiceOpen = [this](uint64_t id) -> Status {
        return c_.Area<TimedArea>().OpenStartWindow(id, Present::No);
    };
    // The logger, unlike the controllers, is needed at once, so failing to build it fails the
    // registration. The local shared pointer keeps the shell alive during the call.
    return controller::RegisterMemberRowContextMenu(*shell, std::move(o), TL_TRY(c_.Area<CoreArea>().Logger()));
}

}  // namespace tellam::app
