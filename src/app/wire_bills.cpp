/*
 * Wires the till, the trade ledger and the gift grants: repositories feed services, services feed
 * controllers, and the providers offer the controllers as bound services. Each object sits in a
 * Lazy member, so the till openers, the row menu and the bound services reach the same controller.
 * A missing repository, service, guard or validator ends a build with its error, while the
 * follow-ups to a checkout are handed over even when they failed to build. Several lambdas keep a
 * pointer to this area and look things up when they run, so the area must outlive whatever holds
 * them.
 */
#include "app/wire_bills.h"

#include "app/follow_up.h"
#include "app/wire_admin.h"
#include "app/wire_catalogue.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "app/wire_members.h"
#include "app/wire_print.h"
#include "app/wire_speech.h"
#include "app/wire_staff.h"
#include "app/wire_timed.h"
#include "app/wire_times_cards.h"
#include "app/wire_wechat.h"
#include "app/wire_window.h"
#include "base/clock.h"
#include "controller/bill/bill_controller.h"
#include "controller/gift/gift_controller.h"
#include "controller/trade/trade_controller.h"
#include "repository/gift/gift_grant_repository.h"
#include "repository/staff/employee_repository.h"
#include "repository/timed/timed_service_source.h"
#include "repository/trade/trade_commission_repository.h"
#include "repository/trade/trade_repository.h"
#include "service/bill/bill_service.h"
#include "service/gift/gift_grant_service.h"
#include "service/trade/trade_commission_service.h"
#include "service/trade/trade_service.h"

namespace tellam::app {

Result<std::shared_ptr<repository::TimedServiceSource>> BillsArea::TimedServices() {
    // Passed on without a Lazy of its own. The timed-services area owns the source, so the
    // checkout settles against the same one that area hands out.
    return c_.Area<TimedArea>().Source();
}

Result<std::shared_ptr<repository::GiftGrantRepository>> BillsArea::GiftGrantRepository() {
    return grantRepo_.Get(c_.TraceLog(), "GiftGrantRepository",
                          [this]() -> Result<std::shared_ptr<repository::GiftGrantRepository>> {
                              // The database is resolved before the repository is made, so a
                              // database error comes back as the error of this getter.
                              return repository::NewGiftGrantRepository(TL_TRY(c_.Area<CoreArea>().Database()),
                                                                        c_.Clock());
                          });
}

Result<std::shared_ptr<service::GiftGrantService>> BillsArea::GiftGrantService() {
    return grants_.Get(c_.TraceLog(), "GiftGrantService", [this]() -> Result<std::shared_ptr<service::GiftGrantService>> {
        auto grants = TL_TRY(GiftGrantRepository());
        // The catalogue's repository is enough here. Taking its service instead would also draw in
        // the bill repository that service depends on.
        auto items = TL_TRY(c_.Area<CatalogueArea>().Repository());
        auto config = TL_TRY(c_.Area<CoreArea>().Config());
        return service::NewGiftGrantService(grants, items, config, c_.Clock());
    });
}

Result<std::shared_ptr<service::BillService>> BillsArea::BillService() {
    return bills_.Get(c_.TraceLog(), "BillService", [this]() -> Result<std::shared_ptr<service::BillService>> {
        // One after the other, in the factory's order, so that the build
        // order is the same on every compiler.
        auto bills = TL_TRY(c_.Area<MembersArea>().BillRepository());
        auto members = TL_TRY(c_.Area<MembersArea>().MemberRepository());
        auto items = TL_TRY(c_.Area<CatalogueArea>().Repository());
        auto timed = TL_TRY(TimedServices());
        auto employees = TL_TRY(c_.Area<StaffArea>().EmployeeRepository());
        // The same grant service that GiftController() uses, so gifts given at the till and gifts
        // handled on their own go through one object.
        auto gifts = TL_TRY(GiftGrantService());
        auto config = TL_TRY(c_.Area<CoreArea>().Config());
        return service::NewBillService(bills, members, items, timed, employees, gifts, config, c_.Clock());
    });
}

Result<std::shared_ptr<controller::GiftController>> BillsArea::GiftController() {
    return giftController_.Get(c_.TraceLog(), "Gift", [this]() -> Result<std::shared_ptr<controller::GiftController>> {
        auto gifts = TL_TRY(GiftGrantService());
        // The only lookup left inside the argument list, so the order stays fixed: first the gift
        // service, then the guard.
        return controller::NewGiftController(gifts, TL_TRY(c_.Area<AdminArea>().Guard()));
    });
}

Result<std::shared_ptr<controller::BillController>> BillsArea::BillController() {
    return billController_.Get(c_.TraceLog(), "Bill", [this]() -> Result<std::shared_ptr<controller::BillController>> {
        CoreArea& core = c_.Area<CoreArea>();
        auto bills = TL_TRY(BillService());
        auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
        auto validator = TL_TRY(core.Validator());
        auto log = TL_TRY(core.Logger());
        // Tells the user that a function following the checkout is unavailable. The four
        // follow-ups below share this text and differ in the name given for the log.
        constexpr std::string_view kUnavailable = "结账后续功能不可用";
        controller::BillFollowUps follow;
        // The Result goes in whole, without TL_TRY. A printer, notifier or speech part that cannot
        // be built is thus left to FollowUp, with the log and a name for it, and does not keep the
        // bill controller from being built.
        follow.message = FollowUp(c_.Area<PrintArea>().CheckoutMessage(), log, "CheckoutMessage", kUnavailable);
        follow.wechat = FollowUp(c_.Area<WechatArea>().Notifier(), log, "WechatNotifier", kUnavailable);
        follow.receipts = FollowUp(c_.Area<PrintArea>().ReceiptPrinter(), log, "ReceiptPrinter", kUnavailable);
        follow.speech = FollowUp(c_.Area<SpeechArea>().Announcer(), log, "SpeechAnnouncer", kUnavailable);
        controller::BillWindowSources windows;
        // Required, unlike the follow-ups: without the windows there is no bill controller.
        windows.windows = TL_TRY(c_.Area<WindowArea>().Windows());
        // The count-card service is built when a card first opens the till.
        windows.plans = [this](uint64_t cardID) -> Result<service::TimesCardCheckoutPlan> {
            auto cards = TL_TRY(c_.Area<TimesCardsArea>().CardService());
            return cards->BuildCheckoutPlan(cardID);
        };
        // Borrowed from the container, which must outlive the controller.
        windows.clock = &c_.Clock();
        // follow and windows are moved from and must not be used after this call. Events() is read
        // at this moment, as it stands when the controller is built.
        return controller::NewBillController(bills, guard, validator, c_.Area<HostArea>().Events(), std::move(follow),
                                             log, std::move(windows));
    });
}

Status BillsArea::OpenPosWithMember(uint64_t memberID) {
    // Builds the bill controller if nothing has needed it yet, so this can be the first use of the
    // whole chain, and its build error becomes the Status returned here.
    auto bills = TL_TRY(BillController());
    return bills->Windows()->OpenPosWithMember(memberID);
}

Status BillsArea::OpenPos(uint64_t memberID, controller::Present present) {
    auto bills = TL_TRY(BillController());
    // The caller chooses whether the window comes to the front, which OpenPosWithMember() leaves
    // out. A call with member 7 and Present::No, for example, asks for member 7's till without
    // raising it.
    controller::PosOpening opening;
    opening.present = present;
    opening.MemberID = memberID;
    return bills->Windows()->OpenPos(opening);
}

Status BillsArea::RegisterBillRowContextMenu() {
    // Without the application there is no page to show the menu in.
    auto shell = c_.Area<HostArea>().Shell();
    // Counts as success, so a start without a shell carries on and simply has no menu.
    if (!shell) return Ok();
    // The bills are reached at the first click, not at start-up.
    auto openDetail = [this](uint64_t billID) -> Status {
        auto bills = TL_TRY(BillController());
        return bills->Windows()->ShowDetailWindow(billID, controller::Present::No);
    };
    // A logger error returns before the menu is registered, so there is no menu that could not
    // log.
    return controller::RegisterBillRowContextMenu(*shell, openDetail, TL_TRY(c_.Area<CoreArea>().Logger()));
}

controller::ServiceProvider BillsArea::BillProvider() {
    // The controller is fetched through BillController(), so the bound service and the till
    // openers above share one instance, whichever comes first.
    return controller::ProvideService<controller::BillController>(
        "Bill", [this] { return BillController(); }, controller::BindBill);
}

Result<std::shared_ptr<repository::TradeRepository>> BillsArea::TradeRepository() {
    // Shared by TradeService() and TradeCommissionService(), so the ledger's reads and the
    // commissions go through one repository.
    return tradeRepo_.Get(c_.TraceLog(), "TradeRepository",
                          [this]() -> Result<std::shared_ptr<repository::TradeRepository>> {
                              return repository::NewTradeRepository(TL_TRY(c_.Area<CoreArea>().Database()));
                          });
}

Result<std::shared_ptr<service::TradeService>> BillsArea::TradeService() {
    return trades_.Get(c_.TraceLog(), "TradeService", [this]() -> Result<std::shared_ptr<service::TradeService>> {
        // Needs nothing but the repository, with no clock or config, so the database is the one
        // outside part that can make it fail.
        return service::NewTradeService(TL_TRY(TradeRepository()));
    });
}

Result<std::shared_ptr<repository::TradeCommissionRepository>> BillsArea::TradeCommissionRepository() {
    return commissionRepo_.Get(c_.TraceLog(), "TradeCommissionRepository",
                               [this]() -> Result<std::shared_ptr<repository::TradeCommissionRepository>> {
                                   return repository::NewTradeCommissionRepository(
                                       TL_TRY(c_.Area<CoreArea>().Database()), c_.Clock());
                               });
}

Result<std::shared_ptr<service::TradeCommissionService>> BillsArea::TradeCommissionService() {
    return commissions_.Get(c_.TraceLog(), "TradeCommissionService",
                            [this]() -> Result<std::shared_ptr<service::TradeCommissionService>> {
                                // One after the other, so the build order is the same on every compiler.
                                auto trades = TL_TRY(TradeRepository());
                                // Kept apart from the trade repository: commissions have their
                                // own, which is also given the clock.
                                auto commissions = TL_TRY(TradeCommissionRepository());
                                auto employees = TL_TRY(c_.Area<StaffArea>().EmployeeRepository());
                                // Employees and presets both come from the staff area, so a
                                // failure there stops the commission service but leaves
                                // TradeService() working.
                                auto presets = TL_TRY(c_.Area<StaffArea>().CommissionPresetRepository());
                                return service::NewTradeCommissionService(trades, commissions, employees, presets);
                            });
}

Result<std::shared_ptr<controller::TradeController>> BillsArea::TradeController() {
    return tradeController_.Get(c_.TraceLog(), "Trade",
                                [this]() -> Result<std::shared_ptr<controller::TradeController>> {
                                    auto trades = TL_TRY(TradeService());
                                    // Also required. If the commissions cannot be built, the trade
                                    // controller fails as a whole, even though the trade service
                                    // is ready by then.
                                    auto commissions = TL_TRY(TradeCommissionService());
                                    auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
                                    auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
                                    // Taken from the window area, like the windows of the bill
                                    // controller.
                                    auto windows = TL_TRY(c_.Area<WindowArea>().Windows());
                                    return controller::NewTradeController(trades, commissions, guard, validator,
                                                                          windows, c_.Area<HostArea>().Events());
                                });
}

controller::ServiceProvider BillsArea::TradeProvider() {
    return controller::ProvideService<controller::TradeController>(
        "Trade", [this] { return TradeController(); }, controller::BindTrade);
}

controller::ServiceProvider BillsArea::GiftProvider() {
    // Goes through GiftController(), so building it for the bound service also builds the grant
    // service that the bills use, unless that exists already.
    return controller::ProvideService<controller::GiftController>(
        "Gift", [this] { return GiftController(); }, controller::BindGift);
}

}  // namespace tellam::app
