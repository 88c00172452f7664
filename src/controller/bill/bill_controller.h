#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "controller/bill/bill_records.h"
#include "controller/bill/bill_windows.h"
#include "controller/events.h"
#include "controller/guard.h"
#include "service/message/checkout_message.h"
#include "service/receipt/receipt_printer.h"
#include "infra/logger/logger.h"
#include "infra/session/session.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "controller/timed/timed_events.h"
#include "service/bill/bill_service.h"
#include "service/speech/speech_announcer.h"
#include "service/wechat/wechat_notifier.h"

namespace tellam::controller {

inline const Error ErrBillIDRequired = Error::New("账单ID不能为空");
inline const Error ErrCanceledBillNoCopy = Error::New("已撤销的账单不支持复制");

// What a finished checkout hands its bill to. Any of them may be missing in
// a build without that area; a missing one does nothing.
struct BillFollowUps {
    std::shared_ptr<const service::CheckoutMessage> message;
    std::shared_ptr<const service::WechatNotifier> wechat;
    std::shared_ptr<service::ReceiptPrinter> receipts;
    std::shared_ptr<const service::SpeechAnnouncer> speech;
};

// The bound service "Bill": pricing, the two checkouts, the bill list and
// details, the message copy, the after-sale operations, the held orders and
// the till and bill windows.
// Any logged-in operator may use them; the operator of every write is the
// logged-in account. A commission drafted at the till needs a manager.
class BillController {
public:
    BillController(std::shared_ptr<service::BillService> bills, std::shared_ptr<const Guard> guard,
                   std::shared_ptr<const infra::validator::Validator> validator, std::shared_ptr<const Events> events,
                   BillFollowUps followUps, std::shared_ptr<infra::logger::Logger> log,
                   BillWindowSources windows = {});

    // The till and bill windows, bound with the methods below.
    const std::shared_ptr<BillWindows>& Windows() const { return windows_; }

    [[nodiscard]] Result<service::BillPricing> Calculate(const service::BillCalculateRequest& req) const;
    // After the sale: the timed-service event, the message on the
    // clipboard, the WeChat notice, the receipt and the voice. None of these
    // can fail or undo the sale.
    [[nodiscard]] Result<service::BillResponse> Checkout(const service::BillCheckoutRequest& req) const;
    [[nodiscard]] Result<service::BillResponse> CheckoutWithTimesCard(
        const service::TimesCardCheckoutRequest& req) const;
    [[nodiscard]] Result<service::BillListResponse> List(service::BillListRequest req) const;
    [[nodiscard]] Result<service::BillResponse> Get(uint64_t id) const;
    // The bill's message, put on the clipboard behind the member's WeChat ID.
    [[nodiscard]] Result<std::string> CopyMessage(uint64_t id) const;
    [[nodiscard]] Status Cancel(service::BillCancelRequest req) const;
    [[nodiscard]] Status Refund(const service::BillRefundRequest& req) const;
    [[nodiscard]] Status Delete(uint64_t id) const;

    [[nodiscard]] Result<service::PendingOrderResponse> SavePendingOrder(
        const service::PendingOrderSaveRequest& req) const;
    [[nodiscard]] Result<std::vector<service::PendingOrderResponse>> ListPendingOrders() const;
    [[nodiscard]] Status CancelPendingOrder(const PendingOrderCancelRequest& req) const;

    // The session's nickname, else its user name.
    static std::string currentOperatorName(const infra::session::Session& s);

private:
    void AfterCheckout(const service::BillResponse& bill, service::CheckoutKind kind) const;
    // The clipboard copy under the WeChat paste lock; whether the message
    // reached the clipboard.
    bool Copy(const service::BillResponse& bill, const std::string& text) const;
    std::string MessageOf(const service::BillResponse& bill, service::CheckoutKind kind) const;

    std::shared_ptr<service::BillService> bills_;
    std::shared_ptr<const Guard> guard_;
    std::shared_ptr<const infra::validator::Validator> validator_;
    std::shared_ptr<const Events> events_;
    BillFollowUps followUps_;
    std::shared_ptr<infra::logger::Logger> log_;
    std::shared_ptr<BillWindows> windows_;
};

std::shared_ptr<BillController> NewBillController(std::shared_ptr<service::BillService> bills,
                                                  std::shared_ptr<const Guard> guard,
                                                  std::shared_ptr<const infra::validator::Validator> validator,
                                                  std::shared_ptr<const Events> events, BillFollowUps followUps,
                                                  std::shared_ptr<infra::logger::Logger> log,
                                                  BillWindowSources windows = {});

platform::shell::BoundService BindBill(std::shared_ptr<BillController> c);

}  // namespace tellam::controller
