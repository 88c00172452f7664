#pragma once

#include <memory>

#include "base/error.h"
#include "infra/config/config.h"
#include "service/wechat/wechat_launcher.h"
#include "service/wechat/wechat_records.h"

// The quick action that brings up the WeChat client: whether it is on, and
// opening the client with the pages' structured error when it is missing.
namespace tellam::service {

inline const Error ErrWechatLinkOff = Error::New("微信联动已关闭，无法从快捷操作打开微信");

class WechatApp {
public:
    WechatApp(std::shared_ptr<infra::config::Config> cfg, std::shared_ptr<const WechatLauncher> launcher)
        : cfg_(std::move(cfg)), launcher_(std::move(launcher)) {}

    [[nodiscard]] WechatAppState State() const;
    // ErrWechatLinkOff while the link is off; the launcher's not-installed
    // error becomes a WechatOpenError of kind "notInstalled"; any other
    // error of the launcher as it is.
    [[nodiscard]] Status Open() const;

private:
    std::shared_ptr<infra::config::Config> cfg_;
    std::shared_ptr<const WechatLauncher> launcher_;
};

}  // namespace tellam::service
