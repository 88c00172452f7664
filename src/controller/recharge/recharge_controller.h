#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"
#include "controller/events.h"
#include "controller/guard.h"
#include "service/message/checkout_message.h"
#include "service/receipt/receipt_printer.h"
#include "controller/window/window_opener.h"
#include "infra/logger/logger.h"
#include "infra/validator/validator.h"
#include "platform/shell/app.h"
#include "platform/shell/bound_service.h"
#include "service/recharge/recharge_records.h"
#include "service/recharge/recharge_service.h"
#include "service/speech/speech_announcer.h"

namespace tellam::controller {

inline const Error ErrRechargeIDRequired = Error::New("充值记录ID不能为空");
inline const Error ErrCanceledRechargeNoCopy = Error::New("已撤销的充值不支持复制");

inline constexpr std::string_view kRechargeSaved = "recharge-saved";
inline constexpr std::string_view kRechargeMemberSwitch = "recharge-member-switch";
inline constexpr std::string_view kRechargeRowCancel = "recharge-row-cancel";
inline constexpr std::string_view kRechargeRowMenu = "recharge-row-menu";

// What a finished recharge hands its record to. Any of them may be missing
// in a build without that area; a missing one does nothing.
struct RechargeFollowUps {
    std::shared_ptr<const service::CheckoutMessage> message;
    std::shared_ptr<service::ReceiptPrinter> receipts;
    std::shared_ptr<const service::SpeechAnnouncer> speech;
};

// The bound service "Recharge": recharging a member, the recharge list and
// details, the message copy, the cancel and the two recharge windows. Any
// logged-in operator may use them; the operator of every write is the
// logged-in account. A commission drafted with a recharge needs a manager.
class RechargeController {
public:
    RechargeController(std::shared_ptr<service::RechargeService> recharges, std::shared_ptr<const Guard> guard,
                       std::shared_ptr<const infra::validator::Validator> validator,
                       std::shared_ptr<const Events> events, std::shared_ptr<WindowOpener> windows,
                       RechargeFollowUps followUps, std::shared_ptr<infra::logger::Logger> log);

    // After the recharge: the message on the clipboard, the receipt and the
    // voice. None of these can fail or undo the recharge.
    [[nodiscard]] Result<service::RechargeCreateResponse> Create(service::RechargeCreateRequest req) const;
    [[nodiscard]] Result<service::RechargeListResponse> List(service::RechargeListQuery req) const;
    // With its gift grants (service::RechargeService::Detail).
    [[nodiscard]] Result<service::RechargeResponse> Get(uint64_t id) const;
    // The recharge's message, put on the clipboard behind the member's WeChat ID.
    [[nodiscard]] Result<std::string> CopyMessage(uint64_t id) const;
    [[nodiscard]] Status Cancel(service::RechargeCancelRequest req) const;
    [[nodiscard]] Status OpenRechargeWindow(uint64_t memberID) const;
    [[nodiscard]] Status OpenDetailWindow(uint64_t id) const;

    // The openers behind the bound ones, also for the member row menu, the
    // WeChat link and the AI connector; `present` forces the window to the
    // front. Member id 0 opens the window without a member.
    [[nodiscard]] Status ShowRechargeWindow(uint64_t memberID, Present present) const;
    [[nodiscard]] Status ShowDetailWindow(uint64_t id, Present present) const;

private:
    void AfterRecharge(const service::RechargeCreateResult& result) const;
    // The clipboard copy under the WeChat paste lock; whether the message
    // reached the clipboard.
    bool Copy(const service::RechargeResponse& recharge, const std::string& text) const;

    std::shared_ptr<service::RechargeService> recharges_;
    std::shared_ptr<const Guard> guard_;
    std::shared_ptr<const infra::validator::Validator> validator_;
    std::shared_ptr<const Events> events_;
    std::shared_ptr<WindowOpener> windows_;
    RechargeFollowUps followUps_;
    std::shared_ptr<infra::logger::Logger> log_;
};

std::shared_ptr<RechargeController> NewRecharge(std::shared_ptr<service::RechargeService> recharges,
                                                std::shared_ptr<const Guard> guard,
                                                std::shared_ptr<const infra::validator::Validator> validator,
                                                std::shared_ptr<const Events> events,
                                                std::shared_ptr<WindowOpener> windows, RechargeFollowUps followUps,
                                                std::shared_ptr<infra::logger::Logger> log);

platform::shell::BoundService BindRecharge(std::shared_ptr<RechargeController> c);

// The window request of the one recharge window (member id 0: none chosen).
WindowRequest RechargeWindow(uint64_t memberID, Present present);
// The window request of one recharge's detail window.
WindowRequest RechargeDetailWindow(uint64_t id, Present present);

// The row menu of the recharge lists: "撤销充值" tells the pages to open
// their cancel dialog for the row's recharge ("recharge-row-cancel" with its
// id). Data that is no recharge id is logged and goes no further.
[[nodiscard]] Status RegisterRechargeRowContextMenu(platform::shell::App& app,
                                                    std::shared_ptr<infra::logger::Logger> log);

}  // namespace tellam::controller
