#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
class WechatAppController;
class WechatAutoPos;
}
namespace tellam::platform::desktop {
class Clipboard;
class Wxchat;
}
namespace tellam::service {
class WechatAutoPosRunner;
class WechatLauncher;
class WechatNameMapper;
class WechatNotifier;
}

namespace tellam::app {

// The WeChat link: the client's windows and keys, the chat-window monitor and
// its runner, auto-open, the checkout paste and the quick action "WechatApp".
class WechatArea final : public AreaBase {
public:
    explicit WechatArea(Container& c) : c_(c) {}

    [[nodiscard]] Result<std::shared_ptr<platform::desktop::Wxchat>> Wxchat();
    [[nodiscard]] Result<std::shared_ptr<platform::desktop::Clipboard>> Clipboard();
    [[nodiscard]] Result<std::shared_ptr<service::WechatNameMapper>> NameMapper();
    [[nodiscard]] Result<std::shared_ptr<service::WechatAutoPosRunner>> Runner();
    // Handed to the checkout, which calls it after its message copy.
    [[nodiscard]] Result<std::shared_ptr<service::WechatNotifier>> Notifier();
    [[nodiscard]] Result<std::shared_ptr<controller::WechatAutoPos>> AutoPos();
    [[nodiscard]] Result<std::shared_ptr<service::WechatLauncher>> Launcher();
    [[nodiscard]] Result<std::shared_ptr<controller::WechatAppController>> AppController();

    // Start-up call "BindWechatAutoPos".
    [[nodiscard]] Status BindAutoPos();

    // Bound service "WechatApp".
    controller::ServiceProvider WechatAppProvider();

private:
    Container& c_;
    Lazy<platform::desktop::Wxchat> wxchat_;
    Lazy<platform::desktop::Clipboard> clipboard_;
    Lazy<service::WechatNameMapper> mapper_;
    Lazy<service::WechatAutoPosRunner> runner_;
    Lazy<service::WechatNotifier> notifier_;
    Lazy<controller::WechatAutoPos> autoPos_;
    Lazy<service::WechatLauncher> launcher_;
    Lazy<controller::WechatAppController> app_;
};

}  // namespace tellam::app
