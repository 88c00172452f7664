#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "controller/bill/bill_records.h"
#include "infra/logger/logger.h"
#include "platform/shell/clipboard.h"

namespace tellam::controller {

// The texts sent to a customer after a checkout or a recharge, and their way
// to the clipboard: the member's WeChat ID first, so that the operator can
// find the contact, then the message. Holds no state; any thread.
class CheckoutMessage {
public:
    // The shell's clipboard; null before the window shell has started.
    using ClipboardSource = std::function<platform::shell::Clipboard*()>;

    CheckoutMessage(std::shared_ptr<infra::logger::Logger> log, ClipboardSource clipboard,
                    std::chrono::milliseconds id_pause = std::chrono::milliseconds(300));

    // The checkout texts of a bill, from the configured templates. Never
    // fail: what cannot be read is left blank and logged.
    std::string Build(const BillResponse& bill) const;
    // The count-card checkout text, with the card's remaining uses and days.
    std::string BuildTimesCard(const BillResponse& bill) const;

    // The WeChat ID (trimmed; skipped when empty) and, after the pause, the
    // message. True when the message is on the clipboard. The pause blocks
    // the calling thread, which is a bound call's, never the UI thread.
    bool CopyDetailWithWechat(std::string_view wechat_id, std::string_view message) const;
    // True when the text is on the clipboard; also for the empty text.
    bool CopyToClipboard(std::string_view text) const;

private:
    std::shared_ptr<infra::logger::Logger> log_;
    ClipboardSource clipboard_;
    std::chrono::milliseconds id_pause_;
};

}  // namespace tellam::controller
