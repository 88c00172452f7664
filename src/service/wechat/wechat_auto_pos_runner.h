#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "infra/logger/logger.h"
#include "service/wechat/wechat_auto_pos_applier.h"

namespace tellam::service {

// Starts and stops the WeChat chat-window monitor as the link is switched
// on and off: at most one monitor task runs, whoever calls.
class WechatAutoPosRunner final : public WechatAutoPosApplier {
public:
    // `runMonitor` runs the monitor until its stop is requested.
    WechatAutoPosRunner(std::shared_ptr<infra::logger::Logger> log,
                        std::function<void(std::stop_token)> runMonitor);
    ~WechatAutoPosRunner() override;

    void Apply(bool autoOpenPos) override;
    bool Running() const;

private:
    std::shared_ptr<infra::logger::Logger> log_;
    std::function<void(std::stop_token)> runMonitor_;
    mutable std::mutex mu_;
    std::optional<std::stop_source> stop_;
};

std::shared_ptr<WechatAutoPosRunner> NewWechatAutoPosRunner(std::shared_ptr<infra::logger::Logger> log,
                                                            std::function<void(std::stop_token)> runMonitor);

}  // namespace tellam::service
