/*
 * Carries bill calls from the pages to the bill service. A call passes the login check first, then
 * the request or ID check, and a failure at either returns before the service is reached; where
 * the service wants an operator, it is taken from the session and not from the request. Both
 * checkouts end in AfterCheckout, which shares MessageOf and Copy with CopyMessage but swallows
 * failures that CopyMessage reports. BindBill publishes these methods and those of the windows
 * object under one service name.
 */
#include "controller/bill/bill_controller.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "base/text.h"
#include "controller/binding.h"
#include "controller/commission_access.h"
#include "service/wechat/wechat_paste_lock.h"

namespace tellam::controller {

// windows_ is built from the members, as the parameters are already moved from by then; this works
// because windows_ is declared after bills_, guard_ and events_. A null log becomes a discarding
// logger, so AfterCheckout can use log_ without a check.
BillController::BillController(std::shared_ptr<service::BillService> bills, std::shared_ptr<const Guard> guard,
                               std::shared_ptr<const infra::validator::Validator> validator,
                               std::shared_ptr<const Events> events, BillFollowUps followUps,
                               std::shared_ptr<infra::logger::Logger> log, BillWindowSources windows)
    : bills_(std::move(bills)),
      guard_(std::move(guard)),
      validator_(std::move(validator)),
      events_(std::move(events)),
      followUps_(std::move(followUps)),
      log_(log ? std::move(log) : infra::logger::NewDiscard()),
      windows_(std::make_shared<BillWindows>(bills_, guard_, events_, std::move(windows))) {}

std::string BillController::currentOperatorName(const infra::session::Session& s) {
    return s.Nickname.empty() ? s.Username : s.Nickname;
}

Result<service::BillPricing> BillController::Calculate(const service::BillCalculateRequest& req) const {
    TL_TRY(guard_->RequireLogin());
    // Login comes before validation, so a caller without a session gets the login error and not a
    // list of field errors.
    TL_CHECK(validator_->Validate(req));
    return bills_->Calculate(req);
}

Result<service::BillResponse> BillController::Checkout(const service::BillCheckoutRequest& req) const {
    auto session = TL_TRY(guard_->RequireLogin());
    TL_CHECK(validator_->Validate(req));
    // Staff may be named by anyone; what they are paid only by a manager.
    if (req.Commission) TL_CHECK(requirePrepaidCommissionAccess(*guard_));
    auto out = TL_TRY(bills_->Checkout(req, session.AdminID));
    // One flag for the whole bill: two timed lines still give one event, and a bill of plain items
    // gives none.
    const bool settledTimed =
        std::any_of(out.Items.begin(), out.Items.end(), [](const service::BillItemResponse& it) {
            return it.SourceType == model::BillItemSource::kTimedService;
        });
    if (settledTimed) events_->Emit(std::string(kTimedServiceChanged), true);
    AfterCheckout(out, service::CheckoutKind::Ordinary);
    return out;
}

Result<service::BillResponse> BillController::CheckoutWithTimesCard(
    const service::TimesCardCheckoutRequest& req) const {
    auto session = TL_TRY(guard_->RequireLogin());
    TL_CHECK(validator_->Validate(req));
    // The same manager check as in Checkout, again ahead of the write, so a refused commission
    // leaves no bill. No timed-service event follows on this path.
    if (req.Commission) TL_CHECK(requirePrepaidCommissionAccess(*guard_));
    auto out = TL_TRY(bills_->CheckoutWithTimesCard(req, session.AdminID));
    AfterCheckout(out, service::CheckoutKind::TimesCard);
    return out;
}

// Without a composer the text is empty, not an error. The kind has to be right, since it alone
// picks the wording.
std::string BillController::MessageOf(const service::BillResponse& bill, service::CheckoutKind kind) const {
    if (!followUps_.message) return {};
    return kind == service::CheckoutKind::TimesCard ? followUps_.message->BuildTimesCard(bill)
                                                    : followUps_.message->Build(bill);
}

// False stands both for a missing composer and for a failed write; AfterCheckout ignores it,
// CopyMessage turns it into an error.
bool BillController::Copy(const service::BillResponse& bill, const std::string& text) const {
    if (!followUps_.message) return false;
    // The WeChat link pastes through the same clipboard; one writer at a
    // time, or a member's message could land in another member's chat.
    std::lock_guard paste(service::WechatPasteMu());
    // The WeChat ID and the text go to the clipboard as separate entries, so the lock has to span
    // the whole call.
    return followUps_.message->CopyDetailWithWechat(bill.Member.WechatID, text);
}

void BillController::AfterCheckout(const service::BillResponse& bill, service::CheckoutKind kind) const {
    // The sale is written; whatever goes wrong from here on must not make
    // the till believe it was not.
    try {
        // Built once, so the clipboard and the WeChat notice carry the same text. The steps share
        // one try: a throw in one skips those after it, while a false from Copy stops nothing.
        const std::string text = MessageOf(bill, kind);
        Copy(bill, text);
        if (followUps_.wechat) followUps_.wechat->NotifyCheckout(bill.MemberID, text);
        if (followUps_.receipts) followUps_.receipts->PrintCheckout(bill, kind);
        if (followUps_.speech) followUps_.speech->NotifyCheckout(kind, bill.PaidAmount);
    } catch (const std::exception& e) {
        // Logged and not rethrown, so the checkout still returns its bill.
        log_->Error("结账后续处理失败", {{"billId", bill.ID}, {"error", e.what()}});
    } catch (...) {
        log_->Error("结账后续处理失败", {{"billId", bill.ID}});
    }
}

Result<service::BillListResponse> BillController::List(service::BillListRequest req) const {
    TL_TRY(guard_->RequireLogin());
    // Zero means unset and is filled in before validation: page 0, size 0 becomes page 1, size 10.
    // A size of 101 is left alone and refused by the validator.
    if (req.Page == 0) req.Page = 1;
    if (req.PageSize == 0) req.PageSize = 10;
    TL_CHECK(validator_->Validate(req));
    req.Keyword = base::TrimSpace(req.Keyword);
    return bills_->List(req);
}

Result<service::BillResponse> BillController::Get(uint64_t id) const {
    TL_TRY(guard_->RequireLogin());
    // Zero is refused here; an unknown ID such as 999 goes on to the service, which answers that
    // the bill does not exist.
    if (id == 0) return Fail(ErrBillIDRequired);
    return bills_->GetByID(id);
}

Result<std::string> BillController::CopyMessage(uint64_t id) const {
    TL_TRY(guard_->RequireLogin());
    if (id == 0) return Fail(ErrBillIDRequired);
    const service::BillResponse bill = TL_TRY(bills_->GetByID(id));
    // Only the cancelled status is refused; a refunded bill can still be copied.
    if (bill.Status == model::BillStatus::kCanceled) return Fail(ErrCanceledBillNoCopy);
    // A stored bill has no checkout kind, so it is told from the card: TimesCardID 9 gives the
    // times-card text, 0 the ordinary one.
    std::string text =
        MessageOf(bill, bill.TimesCardID != 0 ? service::CheckoutKind::TimesCard : service::CheckoutKind::Ordinary);
    if (!Copy(bill, text)) return Fail(service::ErrClipboardWriteFailed);
    return text;
}

Status BillController::Cancel(service::BillCancelRequest req) const {
    auto session = TL_TRY(guard_->RequireLogin());
    TL_CHECK(validator_->Validate(req));
    req.Remark = base::TrimSpace(req.Remark);
    // True means the cancel reopened timed services; a cancelled plain sale gives false and raises
    // no event.
    const bool reopened = TL_TRY(bills_->Cancel(req, session.AdminID));
    if (reopened) events_->Emit(std::string(kTimedServiceChanged), true);
    return Ok();
}

Status BillController::Refund(const service::BillRefundRequest& req) const {
    auto session = TL_TRY(guard_->RequireLogin());
    TL_CHECK(validator_->Validate(req));
    return bills_->Refund(req, session.AdminID);
}

// The session is checked but not kept, as the service takes no operator for a delete.
Status BillController::Delete(uint64_t id) const {
    TL_TRY(guard_->RequireLogin());
    if (id == 0) return Fail(ErrBillIDRequired);
    return bills_->Delete(id);
}

Result<service::PendingOrderResponse> BillController::SavePendingOrder(
    const service::PendingOrderSaveRequest& req) const {
    auto session = TL_TRY(guard_->RequireLogin());
    TL_CHECK(validator_->Validate(req));
    return bills_->SavePendingOrder(req, session.AdminID, currentOperatorName(session));
}

Result<std::vector<service::PendingOrderResponse>> BillController::ListPendingOrders() const {
    TL_TRY(guard_->RequireLogin());
    return bills_->ListPendingOrders();
}

Status BillController::CancelPendingOrder(const PendingOrderCancelRequest& req) const {
    auto session = TL_TRY(guard_->RequireLogin());
    TL_CHECK(validator_->Validate(req));
    return bills_->CancelPendingOrder(req.ID, session.AdminID);
}

std::shared_ptr<BillController> NewBillController(std::shared_ptr<service::BillService> bills,
                                                  std::shared_ptr<const Guard> guard,
                                                  std::shared_ptr<const infra::validator::Validator> validator,
                                                  std::shared_ptr<const Events> events, BillFollowUps followUps,
                                                  std::shared_ptr<infra::logger::Logger> log,
                                                  BillWindowSources windows) {
    return std::make_shared<BillController>(std::move(bills), std::move(guard), std::move(validator),
                                            std::move(events), std::move(followUps), std::move(log),
                                            std::move(windows));
}

platform::shell::BoundService BindBill(std::shared_ptr<BillController> c) {
    platform::shell::BoundService s("Bill");
    BindMethod(s, "Calculate", c, &BillController::Calculate);
    BindMethod(s, "Checkout", c, &BillController::Checkout);
    BindMethod(s, "CheckoutWithTimesCard", c, &BillController::CheckoutWithTimesCard);
    BindMethod(s, "List", c, &BillController::List);
    BindMethod(s, "Get", c, &BillController::Get);
    BindMethod(s, "CopyMessage", c, &BillController::CopyMessage);
    BindMethod(s, "Cancel", c, &BillController::Cancel);
    BindMethod(s, "Refund", c, &BillController::Refund);
    BindMethod(s, "Delete", c, &BillController::Delete);
    BindMethod(s, "SavePendingOrder", c, &BillController::SavePendingOrder);
    BindMethod(s, "ListPendingOrders", c, &BillController::ListPendingOrders);
    BindMethod(s, "CancelPendingOrder", c, &BillController::CancelPendingOrder);
    // No controller when only the methods' names and types are wanted (page_services.h).
    const std::shared_ptr<BillWindows> w = c ? c->Windows() : nullptr;
    // From here on the target is the BillWindows object, though the methods sit under the same
    // service.
    BindMethod(s, "OpenPosWindow", w, &BillWindows::OpenPosWindow);
    BindMethod(s, "OpenPosWithMember", w, &BillWindows::OpenPosWithMember);
    BindMethod(s, "OpenPosWithMemberKeepOrder", w, &BillWindows::OpenPosWithMemberKeepOrder);
    BindMethod(s, "OpenPosWithTimesCard", w, &BillWindows::OpenPosWithTimesCard);
    BindMethod(s, "OpenDetailWindow", w, &BillWindows::OpenDetailWindow);
    return s;
}

}  // namespace tellam::controller
