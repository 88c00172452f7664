#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "controller/guard.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "platform/shell/app.h"
#include "service/settings/settings_appliers.h"
#include "service/wechat/wechat_name_mapper.h"
#include "service/wechat/wechat_notifier.h"

namespace tellam::controller {

// The windows auto-open can show for a member, each brought to the front.
struct WechatContactWindows {
    std::function<Status(uint64_t memberID)> pos;           // the till with the member selected
    std::function<Status(uint64_t memberID)> memberDetail;  // the member's detail window
    std::function<Status(uint64_t memberID)> recharge;      // the recharge window for the member
};

// Auto-open: a chat window the operator opened in WeChat opens the window of
// the member whose nickname its title stands for.
class WechatAutoPos {
public:
    WechatAutoPos(std::shared_ptr<infra::config::Config> cfg, std::shared_ptr<infra::logger::Logger> log,
                  std::shared_ptr<const Guard> guard, std::shared_ptr<const service::WechatMemberLookup> members,
                  std::shared_ptr<const service::WechatNameMapper> mapper, WechatContactWindows windows);

    // One "wechat-chat-opened" event: ignored while the link is off or for
    // a payload that is no Opened record.
    void OnChatOpened(const nlohmann::json& payload) const;

    // Opens `target`'s window for exactly one member with the nickname the
    // title maps to; everything else is logged and dropped.
    void OpenWindowForWechatContact(std::string_view target, std::string_view title, uint64_t handle) const;

    const std::shared_ptr<infra::logger::Logger>& Log() const { return log_; }

private:
    std::shared_ptr<infra::config::Config> cfg_;
    std::shared_ptr<infra::logger::Logger> log_;
    std::shared_ptr<const Guard> guard_;
    std::shared_ptr<const service::WechatMemberLookup> members_;
    std::shared_ptr<const service::WechatNameMapper> mapper_;
    WechatContactWindows windows_;
};

// Start-up: with the window shell's application present, listens to
// "wechat-chat-opened" for the program's life (the work runs in a task of
// its own, off the shell's dispatch) and sets the monitor from the
// configuration. Without the application it does nothing.
void BindWechatAutoPos(const std::shared_ptr<platform::shell::App>& app, std::shared_ptr<const WechatAutoPos> link,
                       service::WechatAutoPosApplier& runner, const infra::config::Config& cfg);

}  // namespace tellam::controller
