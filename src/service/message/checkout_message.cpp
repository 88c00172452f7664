/*
 * Puts finished texts on the clipboard. The source is asked again for each write, so a shell that
 * starts after construction is picked up. CopyDetailWithWechat writes the ID, waits, then returns
 * whatever CopyToClipboard reports for the message; the outcome of the ID write reaches the log
 * only.
 */
#include "service/message/checkout_message.h"

#include <thread>

#include "base/text.h"

namespace tellam::service {

CheckoutMessage::CheckoutMessage(std::shared_ptr<infra::config::Config> config,
                                 std::shared_ptr<infra::logger::Logger> log, StoreSource store, TimesCardSource cards,
                                 const base::Clock& clock, ClipboardSource clipboard,
                                 std::chrono::milliseconds id_pause)
    : config_(std::move(config)),
      log_(std::move(log)),
      store_(std::move(store)),
      cards_(std::move(cards)),
      clock_(clock),
      clipboard_(std::move(clipboard)),
      id_pause_(id_pause) {}

bool CheckoutMessage::CopyDetailWithWechat(std::string_view wechat_id, std::string_view message) const {
    const std::string id = base::TrimSpace(wechat_id);
    if (!id.empty()) {
        platform::shell::Clipboard* cb = clipboard_ ? clipboard_() : nullptr;
        // Neither a missing clipboard nor a failed write ends the call, because the result speaks
        // for the message alone.
        if (cb == nullptr) {
            log_->Warn("复制详情：写入微信号到剪贴板失败", {{"error", "窗口外壳尚未启动"}});
        } else if (auto st = cb->SetText(id); !st) {
            log_->Warn("复制详情：写入微信号到剪贴板失败", {{"error", st.error()}});
        }
        // A clipboard history keeps the ID just below the message.
        std::this_thread::sleep_for(id_pause_);
    }
    return CopyToClipboard(message);
}

bool CheckoutMessage::CopyToClipboard(std::string_view text) const {
    platform::shell::Clipboard* cb = clipboard_ ? clipboard_() : nullptr;
    // Silent, unlike a failed write: the caller learns of a missing clipboard from the false
    // alone.
    if (cb == nullptr) return false;
    if (auto st = cb->SetText(text); !st) {
        log_->Warn("消息模板：写入剪贴板失败", {{"error", st.error()}});
        return false;
    }
    return true;
}

}  // namespace tellam::service
