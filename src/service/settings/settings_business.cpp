/*
 * Reads and saves groups of settings in one shared configuration. A save checks or normalises its
 * input where needed, writes the group with a single SaveGroup call and only then tells the
 * running part concerned, so a failed write never reaches an applier. Aftersale, template and till
 * settings have no part to tell.
 */
#include "service/settings/settings_business.h"

#include <algorithm>

#include "base/validation_error.h"
#include "infra/config/settings.h"
#include "base/text.h"
#include "service/wechat/wechat_name_mapper.h"
#include "service/wechat/wechat_open_target.h"

namespace tellam::service {

using base::TrimSpace;

namespace cfgkeys = infra::config;

// A null wechat, updater or reminder only drops the call after a save, while a missing logger or
// layout resolver gets a default. cfg has no such fallback and must be set.
BusinessSettingsService::BusinessSettingsService(std::shared_ptr<infra::config::Config> cfg,
                                                 std::shared_ptr<infra::logger::Logger> log,
                                                 std::shared_ptr<WechatAutoPosApplier> wechat,
                                                 std::shared_ptr<UpdaterScheduler> updater,
                                                 std::shared_ptr<ReminderWaker> reminder,
                                                 std::shared_ptr<PosLayoutResolver> layouts)
    : cfg_(std::move(cfg)),
      log_(log ? std::move(log) : infra::logger::NewDiscard()),
      wechat_(std::move(wechat)),
      updater_(std::move(updater)),
      reminder_(std::move(reminder)),
      layouts_(layouts ? std::move(layouts) : std::make_shared<StandardPosLayoutResolver>()) {}

// The stored open target passes through NormalizeWechatOpenTarget, so callers get its result and
// not the raw text. The values are positional: reordering the members of WechatSettings changes
// what each receives.
WechatSettings BusinessSettingsService::GetWechat() const {
    return {cfg_->Get(infra::config::keys::WechatAutoOpenPos),
            model::WechatOpenTarget(NormalizeWechatOpenTarget(cfg_->Get(infra::config::keys::WechatOpenTarget)).target),
            cfg_->Get(infra::config::keys::WechatNameMatchRegex), cfg_->Get(infra::config::keys::WechatNameReplaceTemplate), true};
}

Status BusinessSettingsService::SaveWechat(const WechatSettings& s) {
    const std::string pattern(TrimSpace(s.NameMatchRegex));
    // The link compiles the pattern with the same call, so every pattern
    // stored here is one it can use.
    if (auto compiled = service::CompileNameMatch(pattern); !compiled)
        return Fail(base::SingleFieldError("nameMatchRegex", compiled.error().Text()));
    // Stores the trimmed pattern, the very text that compiled above. On failure TL_CHECK returns
    // here, before the link is told of a value that was not saved.
    TL_CHECK(cfg_->SaveGroup({{infra::config::keys::WechatAutoOpenPos, s.AutoOpenPos},
                              {infra::config::keys::WechatOpenTarget, s.OpenTarget.str()},
                              {infra::config::keys::WechatNameMatchRegex, pattern},
                              {infra::config::keys::WechatNameReplaceTemplate, s.NameReplaceTemplate}}));
    if (wechat_) wechat_->Apply(s.AutoOpenPos);
    return Ok();
}

UpdateSettings BusinessSettingsService::GetUpdate() const { return {cfg_->Get(infra::config::keys::UpdaterAutoCheck)}; }

Status BusinessSettingsService::SaveUpdate(const UpdateSettings& s) {
    // Write first: if this fails, the updater keeps its present schedule.
    TL_CHECK(cfg_->SaveGroup({{infra::config::keys::UpdaterAutoCheck, s.AutoCheck}}));
    if (updater_) updater_->ApplySchedule(s.AutoCheck);
    return Ok();
}

AftersaleSettings BusinessSettingsService::GetAftersale() const {
    return {cfgkeys::AftersaleCancelWindowHours(*cfg_), cfgkeys::AftersaleRefundWindowHours(*cfg_)};
}

Status BusinessSettingsService::SaveAftersale(const AftersaleSettings& s) {
    // The old pair read below is what a failed save puts back. Without the lock, another save
    // could finish in between and have its values overwritten by that restore.
    std::lock_guard lock(aftersale_mu_);
    const int64_t cancel = cfg_->Get(infra::config::keys::AftersaleCancelWindowHours);
    const int64_t refund = cfg_->Get(infra::config::keys::AftersaleRefundWindowHours);
    if (auto written = cfg_->SaveGroup({{infra::config::keys::AftersaleCancelWindowHours, s.CancelWindowHours},
                                        {infra::config::keys::AftersaleRefundWindowHours, s.RefundWindowHours}});
        !written) {
        // Puts the earlier windows back into the configuration after a failed write, normalised
        // with 24 for cancelling and 48 for refunds. The original failure is still what the caller
        // gets.
        cfg_->Set(infra::config::keys::AftersaleCancelWindowHours, cfgkeys::NormalizeAftersaleWindowHours(cancel, 24));
        cfg_->Set(infra::config::keys::AftersaleRefundWindowHours, cfgkeys::NormalizeAftersaleWindowHours(refund, 48));
        return written;
    }
    return Ok();
}

ReminderSettings BusinessSettingsService::GetReminder() const {
    return {cfgkeys::TimesCardReminderEnabled(*cfg_), cfgkeys::TimesCardReminderAdvanceDays(*cfg_)};
}

Status BusinessSettingsService::SaveReminder(const ReminderSettings& s) {
    // The advance days are normalised, not refused, so the stored number can differ from the one
    // passed in. Read it back with GetReminder to show what holds.
    TL_CHECK(cfg_->SaveGroup({{infra::config::keys::ReminderTimesCardEnabled, s.Enabled},
                              {infra::config::keys::ReminderTimesCardAdvanceDays, cfgkeys::NormalizeTimesCardAdvanceDays(s.AdvanceDays)}}));
    // Switching off needs no wake: the scanner reads the switch at each scan.
    if (s.Enabled && reminder_) reminder_->ScanNow();
    return Ok();
}

TemplateSettings BusinessSettingsService::GetTemplate() const {
    return {cfg_->Get(infra::config::keys::TemplateCheckout), cfg_->Get(infra::config::keys::TemplateTimesCardCheckout),
            cfg_->Get(infra::config::keys::TemplateRecharge)};
}

Status BusinessSettingsService::SaveTemplate(const TemplateSettings& s) {
    // A template made only of blanks is stored as the empty text.
    return cfg_->SaveGroup({{infra::config::keys::TemplateCheckout, std::string(TrimSpace(s.Checkout))},
                            {infra::config::keys::TemplateTimesCardCheckout, std::string(TrimSpace(s.TimesCardCheckout))},
                            {infra::config::keys::TemplateRecharge, std::string(TrimSpace(s.Recharge))}});
}

PosSettings BusinessSettingsService::GetPos() const {
    const PosLayouts layouts = layouts_->Resolve(*cfg_);
    // An unrecognised value does not fail the read. Nothing is written back, so the warning
    // returns at each call until a recognised layout is saved.
    if (layouts.Unrecognised)
        log_->Warn("收银台页面配置值不可识别，已按标准版处理", {{"raw", cfg_->Get(infra::config::keys::PosLayout)}});
    return {cfg_->Get(infra::config::keys::PosItemOrderByHabit), cfg_->Get(infra::config::keys::PosGiftItemEnabled),
            layouts.Configured, layouts.Effective, layouts.Available};
}

Status BusinessSettingsService::SavePos(const PosSettings& s) {
    const PosLayouts layouts = layouts_->Resolve(*cfg_);
    const bool classicAvailable =
        std::find(layouts.Available.begin(), layouts.Available.end(), kPosLayoutClassic) != layouts.Available.end();
    // Classic is refused only as a new choice. If it is already configured but no longer
    // available, saving it again passes, so the two switches can still be changed; coming from
    // another layout, the same request fails.
    if (s.Layout == kPosLayoutClassic && !classicAvailable && layouts.Configured != kPosLayoutClassic)
        return Fail(base::SingleFieldError("layout", "经典版收银台仅在未启用员工管理模块时可用"));
    std::vector<infra::config::Config::Assignment> values;
    // An empty layout leaves the stored one untouched and saves only the two switches.
    if (!s.Layout.empty()) values.emplace_back(infra::config::keys::PosLayout, s.Layout.str());
    values.emplace_back(infra::config::keys::PosItemOrderByHabit, s.ItemOrderByHabit);
    values.emplace_back(infra::config::keys::PosGiftItemEnabled, s.GiftItemEnabled);
    return cfg_->SaveGroup(values);
}

}  // namespace tellam::service
