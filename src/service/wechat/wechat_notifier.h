#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "model/member.h"
#include "platform/desktop/client_desktop.h"
#include "platform/desktop/wxchat.h"
#include "service/member/member_service.h"
#include "service/wechat/wechat_name_mapper.h"

namespace tellam::service {

// What the WeChat link reads of the members.
class WechatMemberLookup {
public:
    virtual ~WechatMemberLookup() = default;
    [[nodiscard]] virtual Result<model::Member> GetByID(uint64_t id) const = 0;
    // Live members whose nickname is exactly `nickname`.
    [[nodiscard]] virtual Result<std::vector<model::Member>> FindByNickname(std::string_view nickname) const = 0;
};

std::shared_ptr<WechatMemberLookup> WechatMembersOf(std::shared_ptr<MemberService> members);

// Pastes a checkout text into the member's open WeChat chat, unsent: the
// operator presses the send key in WeChat. The checkout hands the text over
// and goes on; the paste runs in a task of its own and only logs.
class WechatNotifier {
public:
    struct Desk {
        std::shared_ptr<const platform::desktop::Wxchat> wxchat;
        std::shared_ptr<platform::desktop::Clipboard> clipboard;
        // Whether the window shell's application exists.
        std::function<bool()> shellStarted;
        // How the paste waits; the real sleep when empty.
        std::function<void(std::chrono::milliseconds)> sleep;
    };

    // The chat must be the active window within this time after focusing,
    // or nothing is typed; Ctrl+V follows once this much time has passed.
    static constexpr std::chrono::milliseconds kFocusSettle{300};
    // How long the paste keeps the clipboard for the client to fetch it.
    static constexpr std::chrono::milliseconds kFetchGrace{500};

    WechatNotifier(std::shared_ptr<infra::config::Config> cfg, std::shared_ptr<infra::logger::Logger> log,
                   std::shared_ptr<const WechatMemberLookup> members, std::shared_ptr<const WechatNameMapper> mapper,
                   Desk desk);

    // Nothing unless the link is on, the member is not a walk-in customer
    // and the text is not empty; then starts the task "wxchat-notify".
    void NotifyCheckout(uint64_t memberID, std::string text) const;

    // The task's work, on the caller's thread.
    void Deliver(uint64_t memberID, const std::string& text) const;

private:
    void Sleep(std::chrono::milliseconds d) const;

    std::shared_ptr<infra::config::Config> cfg_;
    std::shared_ptr<infra::logger::Logger> log_;
    std::shared_ptr<const WechatMemberLookup> members_;
    std::shared_ptr<const WechatNameMapper> mapper_;
    Desk desk_;
};

std::shared_ptr<WechatNotifier> NewWechatNotifier(std::shared_ptr<infra::config::Config> cfg,
                                                  std::shared_ptr<infra::logger::Logger> log,
                                                  std::shared_ptr<const WechatMemberLookup> members,
                                                  std::shared_ptr<const WechatNameMapper> mapper,
                                                  WechatNotifier::Desk desk);

}  // namespace tellam::service
