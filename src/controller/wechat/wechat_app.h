/*
 * Declares the controller that shows and opens the WeChat client for logged-in users. It adds the
 * login check and leaves the work to the service layer, whose state and error names it brings into
 * this namespace so that users of the controller need not name the service.
 */
#pragma once

#include <memory>

#include "base/error.h"
#include "controller/guard.h"
#include "infra/config/config.h"
#include "platform/shell/bound_service.h"
#include "service/wechat/wechat_app.h"

namespace tellam::controller {

using service::WechatAppState;
using service::WechatOpenError;

using service::ErrWechatLinkOff;

// `WechatApp`: the quick action that brings up the WeChat client.
class WechatAppController {
public:
    WechatAppController(std::shared_ptr<infra::config::Config> cfg, std::shared_ptr<const Guard> guard,
                        std::shared_ptr<const service::WechatLauncher> launcher)
        : app_(std::move(cfg), std::move(launcher)), guard_(std::move(guard)) {}

    [[nodiscard]] Result<WechatAppState> GetWechatAppState() const;
    // What service::WechatApp::Open answers.
    [[nodiscard]] Status OpenWechatApp() const;

private:
    // Held by value and built from the configuration and the launcher, both of which are moved
    // into it. The controller itself keeps just the guard.
    service::WechatApp app_;
    std::shared_ptr<const Guard> guard_;
};

std::shared_ptr<WechatAppController> NewWechatAppController(std::shared_ptr<infra::config::Config> cfg,
                                                            std::shared_ptr<const Guard> guard,
                                                            std::shared_ptr<const service::WechatLauncher> launcher);

// The bound service "WechatApp".
platform::shell::BoundService BindWechatApp(std::shared_ptr<WechatAppController> c);

}  // namespace tellam::controller
