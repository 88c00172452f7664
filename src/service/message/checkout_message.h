#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "service/message/times_card_info.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "model/store.h"
#include "platform/shell/clipboard.h"
#include "service/bill/bill_records.h"
#include "service/recharge/recharge_records.h"

namespace tellam::service {

// What the copy actions tell the operator when the message did not reach
// the clipboard.
inline const Error ErrClipboardWriteFailed = Error::New("写入剪贴板失败");

// The texts sent to a customer after a checkout or a recharge, and their way
// to the clipboard: the member's WeChat ID first, so that the operator can
// find the contact, then the message. Holds no state; any thread.
class CheckoutMessage {
public:
    // The shell's clipboard; null before the window shell has started.
    using ClipboardSource = std::function<platform::shell::Clipboard*()>;
    // The store profile, for the store's name.
    using StoreSource = std::function<Result<model::Store>()>;

    // `clock` decides the day the days left on a card are counted from and
    // must outlive the builder.
    CheckoutMessage(std::shared_ptr<infra::config::Config> config, std::shared_ptr<infra::logger::Logger> log,
                    StoreSource store, TimesCardSource cards, const base::Clock& clock, ClipboardSource clipboard,
                    std::chrono::milliseconds id_pause = std::chrono::milliseconds(300));

    // The checkout texts of a bill, from the templates configured at the
    // time of the call (the built-in text when one is blank). Never fail:
    // what cannot be read is left blank and logged.
    std::string Build(const BillResponse& bill) const;
    // The count-card checkout text, with the card's remaining uses and days.
    std::string BuildTimesCard(const BillResponse& bill) const;
    // The recharge text, from the recharge as read back with its member and
    // operator.
    std::string BuildRecharge(const RechargeResponse& recharge) const;

    // The WeChat ID (trimmed; skipped when empty) and, after the pause, the
    // message. True when the message is on the clipboard. The pause blocks
    // the calling thread, which is a bound call's, never the UI thread.
    bool CopyDetailWithWechat(std::string_view wechat_id, std::string_view message) const;
    // True when the text is on the clipboard; also for the empty text.
    bool CopyToClipboard(std::string_view text) const;

private:
    // The store's name; empty, with a warning, when it cannot be read.
    std::string storeName() const;
    // The configured template of `key`, or `fallback` when it is blank.
    std::string TemplateText(infra::config::Key<std::string> key, std::string_view fallback) const;

    std::shared_ptr<infra::config::Config> config_;
    std::shared_ptr<infra::logger::Logger> log_;
    StoreSource store_;
    TimesCardSource cards_;
    const base::Clock& clock_;
    ClipboardSource clipboard_;
    std::chrono::milliseconds id_pause_;
};

}  // namespace tellam::service
