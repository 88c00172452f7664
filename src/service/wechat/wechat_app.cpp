/*
 * Puts a config switch in front of the launcher. State and Open both ask the config for the same
 * key on each call instead of keeping a copy.
 */
#include "service/wechat/wechat_app.h"

#include "infra/config/keys.h"
#include "infra/validator/encode.h"

namespace tellam::service {

namespace keys = infra::config::keys;

WechatAppState WechatApp::State() const { return WechatAppState{cfg_->Get(keys::WechatAutoOpenPos), true}; }

Status WechatApp::Open() const {
    if (!cfg_->Get(keys::WechatAutoOpenPos)) return Fail(ErrWechatLinkOff);
    auto opened = launcher_->Open();
    if (opened) return Ok();
    if (opened.error().Is(ErrWechatNotInstalled)) {
        const std::string message = ErrWechatNotInstalled.Text();
        // The same text serves as the error's message and as the payload's message.
        return Fail(Error::WithPayload(
            message, WechatOpenError{model::WechatOpenErrorKind(model::WechatOpenErrorKind::kNotInstalled), message}));
    }
    return opened;
}

}  // namespace tellam::service
