/*
 * Wires stored value in three groups, recharge packs, recharges and withdrawals, each running from
 * repository through service and controller to a bound provider. Recharges are the hub: their
 * service reaches into members, staff, points and bills, and their controller adds printing and
 * speech as follow-ups that may be absent. Two methods are not accessors but steps that act at
 * once, the pinyin backfill and the row menu registration. Both return a Status, and neither keeps
 * anything in this area.
 */
#include "app/wire_stored_value.h"

#include "app/follow_up.h"
#include "app/pinyin_backfill_log.h"
#include "app/wire_admin.h"
#include "app/wire_bills.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "app/wire_members.h"
#include "app/wire_points.h"
#include "app/wire_print.h"
#include "app/wire_speech.h"
#include "app/wire_staff.h"
#include "app/wire_window.h"
#include "controller/recharge/recharge_controller.h"
#include "controller/recharge/recharge_pack_controller.h"
#include "controller/withdrawal/withdrawal_controller.h"
#include "repository/recharge/recharge_pack_repository.h"
#include "repository/recharge/recharge_repository.h"
#include "repository/withdrawal/withdrawal_repository.h"
#include "service/recharge/recharge_pack_service.h"
#include "service/recharge/recharge_service.h"
#include "service/withdrawal/withdrawal_service.h"

namespace tellam::app {

// --- recharge packs ---

Result<std::shared_ptr<repository::RechargePackRepository>> StoredValueArea::RechargePackRepository() {
    // Serves the pack service and also the recharge service, which takes the repository directly
    // and does not go through the pack service.
    return packRepo_.Get(c_.TraceLog(), "RechargePackRepository",
                         [this]() -> Result<std::shared_ptr<repository::RechargePackRepository>> {
                             return repository::NewRechargePackRepository(TL_TRY(c_.Area<CoreArea>().Database()),
                                                                          c_.Clock());
                         });
}

Result<std::shared_ptr<service::RechargePackService>> StoredValueArea::RechargePackService() {
    return packs_.Get(c_.TraceLog(), "NewRechargePackService",
                      [this]() -> Result<std::shared_ptr<service::RechargePackService>> {
                          // The pack service rests on the repository alone, so the backfill below
                          // can run without guard, validator or host.
                          return service::NewRechargePackService(TL_TRY(RechargePackRepository()));
                      });
}

Result<std::shared_ptr<controller::RechargePackController>> StoredValueArea::RechargePackController() {
    return packController_.Get(
        c_.TraceLog(), "RechargePack", [this]() -> Result<std::shared_ptr<controller::RechargePackController>> {
            auto packs = TL_TRY(RechargePackService());
            auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
            auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
            // The braced list is matched by position, so it has to follow the order in which the
            // target declares its parts.
            return controller::NewRechargePack({packs, guard, validator, c_.Area<HostArea>().Events()});
        });
}

controller::ServiceProvider StoredValueArea::RechargePackProvider() {
    return controller::ProvideService<controller::RechargePackController>(
        "RechargePack", [this] { return RechargePackController(); }, controller::BindRechargePack);
}

// The outcome of the backfill goes to the log only. The returned Status is an error just when the
// service or the logger cannot be built; a backfill that does not finish still ends in Ok, so it
// does not count as a failed step.
Status StoredValueArea::BackfillRechargePackPinyin() {
    auto packs = TL_TRY(RechargePackService());
    auto log = TL_TRY(c_.Area<CoreArea>().Logger());
    // The first text is for an unfinished backfill, the second for a finished one; swapping them
    // would turn the log's meaning round.
    LogPinyinBackfill(*log, packs->BackfillPinyin(), "充值套餐拼音列回填未完成", "充值套餐拼音列回填完成");
    return Ok();
}

// --- recharges ---

Result<std::shared_ptr<repository::RechargeRepository>> StoredValueArea::RechargeRepository() {
    // The business summary in the reports reads through this repository as well, so its behaviour
    // matters beyond the recharge screen.
    return rechargeRepo_.Get(c_.TraceLog(), "RechargeRepository",
                             [this]() -> Result<std::shared_ptr<repository::RechargeRepository>> {
                                 return repository::NewRechargeRepository(TL_TRY(c_.Area<CoreArea>().Database()),
                                                                          c_.Clock());
                             });
}

Result<std::shared_ptr<service::RechargeService>> StoredValueArea::RechargeService() {
    return recharges_.Get(c_.TraceLog(), "NewRechargeService",
                          [this]() -> Result<std::shared_ptr<service::RechargeService>> {
                              // One after the other, so the build order is the same on every compiler.
                              service::RechargeService::Deps d;
                              // Each line may end the build with its error, and the parts set so
                              // far are then dropped with the local struct.
                              d.recharges = TL_TRY(RechargeRepository());
                              d.members = TL_TRY(c_.Area<MembersArea>().MemberRepository());
                              // The pack repository comes from the same slot the pack service
                              // uses, so both work on one object.
                              d.packs = TL_TRY(RechargePackRepository());
                              d.employees = TL_TRY(c_.Area<StaffArea>().EmployeeRepository());
                              d.points = TL_TRY(c_.Area<PointsArea>().Registry());
                              // Gift grants are a service of BillsArea, not a repository, so this
                              // line pulls in whatever that service needs too.
                              d.gifts = TL_TRY(c_.Area<BillsArea>().GiftGrantService());
                              d.config = TL_TRY(c_.Area<CoreArea>().Config());
                              d.log = TL_TRY(c_.Area<CoreArea>().Logger());
                              // The struct is moved because it is not needed afterwards; the clock
                              // is passed beside it and is not one of its fields.
                              return service::NewRechargeService(std::move(d), c_.Clock());
                          });
}

Result<std::shared_ptr<controller::RechargeController>> StoredValueArea::RechargeController() {
    return rechargeController_.Get(
        c_.TraceLog(), "Recharge", [this]() -> Result<std::shared_ptr<controller::RechargeController>> {
            CoreArea& core = c_.Area<CoreArea>();
            auto recharges = TL_TRY(RechargeService());
            auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
            auto validator = TL_TRY(core.Validator());
            auto windows = TL_TRY(c_.Area<WindowArea>().Windows());
            // Must come before the follow-ups, since each of them is given the log to report to.
            auto log = TL_TRY(core.Logger());
            // A view of a string literal, which lives as long as the program, so it may be kept
            // after this builder ends.
            constexpr std::string_view kUnavailable = "充值后续功能不可用";
            controller::RechargeFollowUps follow;
            // The whole Result goes to FollowUp without TL_TRY, so a missing message, printer or
            // speech part does not end this build. For example, with the receipt printer failing,
            // the next line still runs and the controller is still made, whereas a failing guard
            // above would have stopped it.
            follow.message = FollowUp(c_.Area<PrintArea>().CheckoutMessage(), log, "CheckoutMessage", kUnavailable);
            follow.receipts = FollowUp(c_.Area<PrintArea>().ReceiptPrinter(), log, "ReceiptPrinter", kUnavailable);
            follow.speech = FollowUp(c_.Area<SpeechArea>().Announcer(), log, "SpeechAnnouncer", kUnavailable);
            return controller::NewRecharge(recharges, guard, validator, c_.Area<HostArea>().Events(), windows,
                                           std::move(follow), log);
        });
}

controller::ServiceProvider StoredValueArea::RechargeProvider() {
    return controller::ProvideService<controller::RechargeController>(
        "Recharge", [this] { return RechargeController(); }, controller::BindRecharge);
}

Status StoredValueArea::RegisterRechargeRowContextMenu() {
    // Without the application there is no page to show the menu in.
    auto shell = c_.Area<HostArea>().Shell();
    // Ok, not an error: a run without the host has simply nothing to register. The logger is asked
    // for only after this test, so in that case it cannot fail the step either.
    if (!shell) return Ok();
    return controller::RegisterRechargeRowContextMenu(*shell, TL_TRY(c_.Area<CoreArea>().Logger()));
}

// --- withdrawals ---

Result<std::shared_ptr<repository::WithdrawalRepository>> StoredValueArea::WithdrawalRepository() {
    return withdrawalRepo_.Get(c_.TraceLog(), "WithdrawalRepository",
                               [this]() -> Result<std::shared_ptr<repository::WithdrawalRepository>> {
                                   return repository::NewWithdrawalRepository(TL_TRY(c_.Area<CoreArea>().Database()),
                                                                              c_.Clock());
                               });
}

// Takes the member repository beside its own, as the recharge service does, but needs neither
// points, gifts nor staff.
Result<std::shared_ptr<service::WithdrawalService>> StoredValueArea::WithdrawalService() {
    return withdrawals_.Get(c_.TraceLog(), "WithdrawalService",
                            [this]() -> Result<std::shared_ptr<service::WithdrawalService>> {
                                auto withdrawals = TL_TRY(WithdrawalRepository());
                                auto members = TL_TRY(c_.Area<MembersArea>().MemberRepository());
                                return service::NewWithdrawalService(withdrawals, members);
                            });
}

Result<std::shared_ptr<controller::WithdrawalController>> StoredValueArea::WithdrawalController() {
    return withdrawalController_.Get(c_.TraceLog(), "Withdrawal",
                                     [this]() -> Result<std::shared_ptr<controller::WithdrawalController>> {
                                         // This service error comes first; the guard, the windows
                                         // and the validator are asked for only after it has
                                         // succeeded.
                                         auto withdrawals = TL_TRY(WithdrawalService());
                                         auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
                                         auto windows = TL_TRY(c_.Area<WindowArea>().Windows());
                                         auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
                                         // Has no host events and no follow-ups, unlike the
                                         // recharge controller, so withdrawals do not depend on
                                         // the print or speech areas.
                                         return controller::NewWithdrawal(withdrawals, guard, windows, validator);
                                     });
}

// Holds this area by pointer and builds the controller only when called, so the area must still
// exist at that time.
controller::ServiceProvider StoredValueArea::WithdrawalProvider() {
    return controller::ProvideService<controller::WithdrawalController>(
        "Withdrawal", [this] { return WithdrawalController(); }, controller::BindWithdrawal);
}

}  // namespace tellam::app
