#pragma once

#include <memory>

#include "base/error.h"
#include "controller/guard.h"
#include "service/wechat/wechat_records.h"
#include "infra/config/config.h"
#include "platform/shell/bound_service.h"
#include "service/wechat/wechat_launcher.h"

namespace tellam::controller {

using service::WechatAppState;
using service::WechatOpenError;

inline const Error ErrWechatLinkOff = Error::New("微信联动已关闭，无法从快捷操作打开微信");

// `WechatApp`: the quick action that brings up the WeChat client.
class WechatAppController {
public:
    WechatAppController(std::shared_ptr<infra::config::Config> cfg, std::shared_ptr<const Guard> guard,
                        std::shared_ptr<const service::WechatLauncher> launcher)
        : cfg_(std::move(cfg)), guard_(std::move(guard)), launcher_(std::move(launcher)) {}

    [[nodiscard]] Result<WechatAppState> GetWechatAppState() const;
    // ErrWechatLinkOff while the link is off; the launcher's not-installed
    // error becomes a WechatOpenError of kind "notInstalled"; any other
    // error of the launcher as it is.
    [[nodiscard]] Status OpenWechatApp() const;

private:
    std::shared_ptr<infra::config::Config> cfg_;
    std::shared_ptr<const Guard> guard_;
    std::shared_ptr<const service::WechatLauncher> launcher_;
};

std::shared_ptr<WechatAppController> NewWechatAppController(std::shared_ptr<infra::config::Config> cfg,
                                                            std::shared_ptr<const Guard> guard,
                                                            std::shared_ptr<const service::WechatLauncher> launcher);

// The bound service "WechatApp".
platform::shell::BoundService BindWechatApp(std::shared_ptr<WechatAppController> c);

}  // namespace tellam::controller
