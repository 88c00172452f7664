/*
 * Gives the pages the state of the WeChat client and a way to open it. Both calls first ask the
 * guard for a login and only then turn to the service object the controller holds; the rest builds
 * the controller and binds it.
 */
#include "controller/wechat/wechat_app.h"

#include "controller/binding.h"

namespace tellam::controller {

Result<WechatAppState> WechatAppController::GetWechatAppState() const {
    // Without a login TL_TRY returns the guard's error from here, so the state is not read.
    TL_TRY(guard_->RequireLogin());
    return app_.State();
}

Status WechatAppController::OpenWechatApp() const {
    TL_TRY(guard_->RequireLogin());
    return app_.Open();
}

std::shared_ptr<WechatAppController> NewWechatAppController(std::shared_ptr<infra::config::Config> cfg,
                                                            std::shared_ptr<const Guard> guard,
                                                            std::shared_ptr<const service::WechatLauncher> launcher) {
    return std::make_shared<WechatAppController>(std::move(cfg), std::move(guard), std::move(launcher));
}

platform::shell::BoundService BindWechatApp(std::shared_ptr<WechatAppController> c) {
    platform::shell::BoundService svc("WechatApp");
    BindMethod(svc, "GetWechatAppState", c, &WechatAppController::GetWechatAppState);
    BindMethod(svc, "OpenWechatApp", c, &WechatAppController::OpenWechatApp);
    return svc;
}

}  // namespace tellam::controller
