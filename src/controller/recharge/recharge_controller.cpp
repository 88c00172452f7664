/*
 * Puts a login check, validation and trimming in front of the recharge service and returns what
 * the service answers. A create goes on to the follow-ups once the recharge is stored: message,
 * then receipt, then voice. A cancel runs none of them and emits kRechargeSaved instead. The
 * methods are const and keep no state between calls; what they share with code elsewhere is the
 * paste lock around clipboard writes. The free functions build the window requests, bind the
 * methods for the pages and register the row menu, which only sends an event.
 */
#include "controller/recharge/recharge_controller.h"

#include <exception>
#include <mutex>

#include <fmt/format.h>

#include "base/text.h"
#include "controller/binding.h"
#include "controller/commission_access.h"
#include "controller/row_menu.h"
#include "service/wechat/wechat_paste_lock.h"

namespace tellam::controller {

// A null log is replaced by a discarding one, so log_ is used without a check. The three
// follow-ups may be null and are tested at each use; guard, validator, events and service are
// dereferenced directly and must be set.
RechargeController::RechargeController(std::shared_ptr<service::RechargeService> recharges,
                                       std::shared_ptr<const Guard> guard,
                                       std::shared_ptr<const infra::validator::Validator> validator,
                                       std::shared_ptr<const Events> events, std::shared_ptr<WindowOpener> windows,
                                       RechargeFollowUps followUps, std::shared_ptr<infra::logger::Logger> log)
    : recharges_(std::move(recharges)),
      guard_(std::move(guard)),
      validator_(std::move(validator)),
      events_(std::move(events)),
      windows_(std::move(windows)),
      followUps_(std::move(followUps)),
      log_(log ? std::move(log) : infra::logger::NewDiscard()) {}

Result<service::RechargeCreateResponse> RechargeController::Create(service::RechargeCreateRequest req) const {
    // The session is kept because its AdminID becomes the operator of the write; the request has
    // no say in it.
    auto session = TL_TRY(guard_->RequireLogin());
    TL_CHECK(validator_->Validate(req));
    // Staff may be named by anyone; what they are paid only by a manager.
    if (req.Commission) TL_CHECK(requirePrepaidCommissionAccess(*guard_));
    // Trimmed after validation, so the rules see the remark as typed, with its surrounding blanks.
    req.Remark = base::TrimSpace(req.Remark);
    auto result = TL_TRY(recharges_->Create(req, session.AdminID));
    AfterRecharge(result);
    // A member of a local is not moved by a plain return; the explicit move saves copying the
    // answer.
    return std::move(result.Answer);
}

bool RechargeController::Copy(const service::RechargeResponse& recharge, const std::string& text) const {
    // CopyMessage turns this false into ErrClipboardWriteFailed; AfterRecharge ignores it.
    if (!followUps_.message) return false;
    // The WeChat link pastes through the same clipboard; one writer at a
    // time, or a member's message could land in another member's chat.
    std::lock_guard paste(service::WechatPasteMu());
    // Called with the lock held because one copy can be two writes, first the WeChat ID and then
    // the text, and nothing may come between them.
    return followUps_.message->CopyDetailWithWechat(recharge.Member.WechatID, text);
}

void RechargeController::AfterRecharge(const service::RechargeCreateResult& result) const {
    // The recharge is written; whatever goes wrong from here on must not
    // make the counter believe it was not.
    const uint64_t id = result.Record.ID;
    // One try spans all three follow-ups, so an exception in one also skips those after it. It is
    // logged and goes no further, and Create still returns its answer.
    try {
        if (followUps_.message) {
            // The message reads the member's WeChat ID and the operator,
            // which only the stored recharge carries.
            auto stored = recharges_->Get(id);
            // A failed read-back costs only the message: receipt and voice work from the create
            // result and still run.
            if (!stored) {
                log_->Warn("充值消息：回读充值记录失败，跳过自动复制", {{"rechargeId", id}, {"error", stored.error()}});
            } else {
                // The outcome is dropped on purpose of the rule above: the recharge stands whether
                // or not its text was copied.
                Copy(*stored, followUps_.message->BuildRecharge(*stored));
            }
        }
        if (followUps_.receipts) {
            followUps_.receipts->PrintRecharge(result.Record, result.MemberNickname, result.MemberPhone,
                                               result.GiftItems);
        }
        if (followUps_.speech) followUps_.speech->NotifyRecharge(result.Record.RechargeAmt);
    } catch (const std::exception& e) {
        log_->Error("充值后续处理失败", {{"rechargeId", id}, {"error", e.what()}});
    } catch (...) {
        log_->Error("充值后续处理失败", {{"rechargeId", id}});
    }
}

Result<service::RechargeListResponse> RechargeController::List(service::RechargeListQuery req) const {
    TL_TRY(guard_->RequireLogin());
    // Zeros are filled in before validation, so an empty query asks for page 1 with 10 rows, while
    // a page size of 101 is still refused.
    if (req.Page == 0) req.Page = 1;
    if (req.PageSize == 0) req.PageSize = 10;
    TL_CHECK(validator_->Validate(req));
    req.Keyword = base::TrimSpace(req.Keyword);
    return recharges_->List(req);
}

Result<service::RechargeResponse> RechargeController::Get(uint64_t id) const {
    TL_TRY(guard_->RequireLogin());
    if (id == 0) return Fail(ErrRechargeIDRequired);
    // Detail adds the gift grants; CopyMessage makes do with the service's plain Get.
    return recharges_->Detail(id);
}

Result<std::string> RechargeController::CopyMessage(uint64_t id) const {
    TL_TRY(guard_->RequireLogin());
    if (id == 0) return Fail(ErrRechargeIDRequired);
    const service::RechargeResponse r = TL_TRY(recharges_->Get(id));
    if (r.Status == model::RechargeStatus::kCanceled) return Fail(ErrCanceledRechargeNoCopy);
    // Without a message builder the text is empty, but Copy then returns false as well, so the
    // empty string is never returned as a success.
    std::string text = followUps_.message ? followUps_.message->BuildRecharge(r) : std::string();
    if (!Copy(r, text)) return Fail(service::ErrClipboardWriteFailed);
    return text;
}

Status RechargeController::Cancel(service::RechargeCancelRequest req) const {
    auto session = TL_TRY(guard_->RequireLogin());
    TL_CHECK(validator_->Validate(req));
    req.Remark = base::TrimSpace(req.Remark);
    // Must succeed before the event goes out: cancelling the same recharge twice fails here, and
    // the pages hear of one cancel only.
    TL_CHECK(recharges_->Cancel(req, session.AdminID));
    events_->Emit(std::string(kRechargeSaved), true);
    return Ok();
}

Status RechargeController::OpenRechargeWindow(uint64_t memberID) const { return ShowRechargeWindow(memberID, Present::No); }

Status RechargeController::OpenDetailWindow(uint64_t id) const { return ShowDetailWindow(id, Present::No); }

WindowRequest RechargeWindow(uint64_t memberID, Present present) {
    // The window name is the same for every member, which is what keeps it to one window. Member 7
    // gives "/recharge?memberId=7"; 0 leaves the parameter out.
    WindowRequest r = PopupRequest("recharge", memberID == 0 ? "/recharge" : fmt::format("/recharge?memberId={}", memberID),
                                   "会员充值", {1080, 700, 1080, 700}, "recharge");
    // One recharge window: open already, it switches to the member asked for.
    r.SwitchEvent = std::string(kRechargeMemberSwitch);
    r.SwitchID = memberID;
    r.Present = present == Present::Yes;
    return r;
}

WindowRequest RechargeDetailWindow(uint64_t id, Present present) {
    // The id is part of the name, so recharge 42 gets "recharge-detail-42" and a window of its
    // own. No switch event is set, as such a window stays with its recharge.
    WindowRequest r = PopupRequest(fmt::format("recharge-detail-{}", id), fmt::format("/recharge-detail/{}", id),
                                   fmt::format("充值详情 · #{}", id), {760, 680, 640, 600}, "recharge-detail");
    r.Present = present == Present::Yes;
    return r;
}

Status RechargeController::ShowRechargeWindow(uint64_t memberID, Present present) const {
    TL_TRY(guard_->RequireLogin());
    return OpenThrough(windows_.get(), RechargeWindow(memberID, present));
}

Status RechargeController::ShowDetailWindow(uint64_t id, Present present) const {
    TL_TRY(guard_->RequireLogin());
    if (id == 0) return Fail(ErrRechargeIDRequired);
    // Only the existence matters and the record is dropped; an unknown id fails here, before any
    // window is asked for.
    TL_TRY(recharges_->GetByID(id));
    return OpenThrough(windows_.get(), RechargeDetailWindow(id, present));
}

std::shared_ptr<RechargeController> NewRecharge(std::shared_ptr<service::RechargeService> recharges,
                                                std::shared_ptr<const Guard> guard,
                                                std::shared_ptr<const infra::validator::Validator> validator,
                                                std::shared_ptr<const Events> events,
                                                std::shared_ptr<WindowOpener> windows, RechargeFollowUps followUps,
                                                std::shared_ptr<infra::logger::Logger> log) {
    return std::make_shared<RechargeController>(std::move(recharges), std::move(guard), std::move(validator),
                                                std::move(events), std::move(windows), std::move(followUps),
                                                std::move(log));
}

platform::shell::BoundService BindRecharge(std::shared_ptr<RechargeController> c) {
    // The strings are the names the methods are bound under. ShowRechargeWindow and
    // ShowDetailWindow are left out, so a page cannot choose `present` through this service.
    platform::shell::BoundService s("Recharge");
    BindMethod(s, "Create", c, &RechargeController::Create);
    BindMethod(s, "List", c, &RechargeController::List);
    BindMethod(s, "Get", c, &RechargeController::Get);
    BindMethod(s, "CopyMessage", c, &RechargeController::CopyMessage);
    BindMethod(s, "Cancel", c, &RechargeController::Cancel);
    BindMethod(s, "OpenRechargeWindow", c, &RechargeController::OpenRechargeWindow);
    BindMethod(s, "OpenDetailWindow", c, &RechargeController::OpenDetailWindow);
    return s;
}

Status RegisterRechargeRowContextMenu(platform::shell::App& app, std::shared_ptr<infra::logger::Logger> log) {
    auto menu = platform::shell::Menu::New();
    // The app holds the menu and the menu holds this callback, so a strong pointer would keep the
    // app alive in a cycle. The app must already be owned by a shared_ptr, otherwise `weak` is
    // empty and clicks do nothing.
    std::weak_ptr<platform::shell::App> weak = app.weak_from_this();
    menu->AddText("撤销充值", [weak, log](const platform::shell::MenuClick& click) {
        const std::string data = RowMenuData(click.context);
        // No id comes back for "0", "12x", "-3" or a number too large for 64 bits, besides plain
        // text.
        auto id = RowMenuID(data);
        if (!id) {
            log->Error("recharge row context menu: invalid data", {{"data", data}});
            return;
        }
        // Meant for the window whose row was clicked: another window showing
        // the same recharge must not open a second cancel dialog.
        if (auto app = weak.lock()) {
            // A click has no caller to hand an error to, so a failed send ends as a warning in the
            // log.
            if (auto st = app->EmitFrom(click.window, std::string(kRechargeRowCancel), *id); !st) {
                log->Warn("撤销充值事件发送失败", {{"rechargeId", *id}, {"error", st.error()}});
            }
        }
    });
    return app.RegisterContextMenu(std::string(kRechargeRowMenu), menu);
}

}  // namespace tellam::controller
