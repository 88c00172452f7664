#pragma once

#include <memory>
#include <mutex>

#include "base/error.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "service/settings/settings_appliers.h"
#include "service/settings/settings_records.h"

namespace tellam::service {

// The settings groups that steer the shop's business: the WeChat link,
// update checks, after-sale windows, the count-card reminder, message
// templates and the cash desk. Every save writes "config.yaml" first and
// applies the change only when the write succeeded. Requests reach it
// already validated against their records' rules.
class BusinessSettingsService {
public:
    BusinessSettingsService(std::shared_ptr<infra::config::Config> cfg, std::shared_ptr<infra::logger::Logger> log,
                            std::shared_ptr<WechatAutoPosApplier> wechat, std::shared_ptr<UpdaterScheduler> updater,
                            std::shared_ptr<ReminderWaker> reminder, std::shared_ptr<PosLayoutResolver> layouts);

    WechatSettings GetWechat() const;
    // A name pattern that does not compile fails on "nameMatchRegex".
    [[nodiscard]] Status SaveWechat(const WechatSettings& s);

    UpdateSettings GetUpdate() const;
    [[nodiscard]] Status SaveUpdate(const UpdateSettings& s);

    // Stored hours outside 1 to 720 read as 24 (cancel) or 48 (refund).
    AftersaleSettings GetAftersale() const;
    // A failed write puts the earlier windows back, so cancels and refunds
    // never run on windows the file does not hold.
    [[nodiscard]] Status SaveAftersale(const AftersaleSettings& s);

    ReminderSettings GetReminder() const;
    [[nodiscard]] Status SaveReminder(const ReminderSettings& s);

    TemplateSettings GetTemplate() const;
    [[nodiscard]] Status SaveTemplate(const TemplateSettings& s);

    PosSettings GetPos() const;
    // "classic" is refused on "layout" unless it is available or already set.
    [[nodiscard]] Status SavePos(const PosSettings& s);

private:
    std::shared_ptr<infra::config::Config> cfg_;
    std::shared_ptr<infra::logger::Logger> log_;
    std::shared_ptr<WechatAutoPosApplier> wechat_;
    std::shared_ptr<UpdaterScheduler> updater_;
    std::shared_ptr<ReminderWaker> reminder_;
    std::shared_ptr<PosLayoutResolver> layouts_;
    std::mutex aftersale_mu_;
};

}  // namespace tellam::service
