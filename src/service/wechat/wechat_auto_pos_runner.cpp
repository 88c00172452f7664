/*
 * Turns on/off requests into the life of a background monitor task. stop_ is the whole state: it
 * holds a value from the start of a monitor until its stop is requested, and mu_ guards each
 * access to it.
 */
#include "service/wechat/wechat_auto_pos_runner.h"

#include "infra/crashlog/crashlog.h"

namespace tellam::service {

WechatAutoPosRunner::WechatAutoPosRunner(std::shared_ptr<infra::logger::Logger> log,
                                         std::function<void(std::stop_token)> runMonitor)
    : log_(log ? std::move(log) : infra::logger::NewDiscard()), runMonitor_(std::move(runMonitor)) {}

WechatAutoPosRunner::~WechatAutoPosRunner() {
    std::lock_guard lock(mu_);
    if (stop_) stop_->request_stop();
}

void WechatAutoPosRunner::Apply(bool autoOpenPos) {
    std::lock_guard lock(mu_);
    if (!autoOpenPos && stop_) {
        // The stop is requested, not waited for; the task ends by itself once it sees the token.
        stop_->request_stop();
        stop_.reset();
        log_->Info("微信聊天窗口联动已停止");
    } else if (autoOpenPos && !stop_) {
        stop_.emplace();
        // The lambda copies the function and the token instead of capturing this, so the task does
        // not depend on the runner's lifetime.
        infra::crashlog::Go(log_, "wxchat-monitor",
                            [run = runMonitor_, token = stop_->get_token()] { run(token); });
        log_->Info("微信聊天窗口联动已启动", {{"interval", "500ms"}});
    }
}

bool WechatAutoPosRunner::Running() const {
    std::lock_guard lock(mu_);
    return stop_.has_value();
}

std::shared_ptr<WechatAutoPosRunner> NewWechatAutoPosRunner(std::shared_ptr<infra::logger::Logger> log,
                                                            std::function<void(std::stop_token)> runMonitor) {
    return std::make_shared<WechatAutoPosRunner>(std::move(log), std::move(runMonitor));
}

}  // namespace tellam::service
