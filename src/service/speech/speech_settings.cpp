/*
 * Reads and saves the voice switches and reports whether speech works on this machine. Settings
 * and Save use the configuration, which Save needs to be there, while State asks the speaker. The
 * logger and the speaker may both be null.
 */
#include "service/speech/speech_settings.h"

#include "infra/config/keys.h"
#include "infra/config/settings.h"

namespace tellam::service {

namespace keys = infra::config::keys;

SpeechSettingsService::SpeechSettingsService(std::shared_ptr<infra::config::Config> cfg,
                                             std::shared_ptr<infra::logger::Logger> log,
                                             std::shared_ptr<infra::speech::Speaker> speaker)
    : cfg_(std::move(cfg)), log_(std::move(log)), speaker_(std::move(speaker)) {}

SpeechSettings SpeechSettingsService::Settings() const {
    infra::config::SpeechConfig s = infra::config::Speech(cfg_.get());
    return {s.Enabled, s.OnRecharge, s.OnCheckout};
}

SpeechState SpeechSettingsService::State() const {
    // Supported and available are asked separately. Without a speaker both come out false, and a
    // fixed reason stands in for the speaker's own.
    const bool supported = speaker_ && speaker_->Supported();
    infra::speech::SpeechAvailability a =
        speaker_ ? speaker_->Availability() : infra::speech::SpeechAvailability{false, "没有语音播报组件"};
    // SpeechState has no field for the reason, so the log is the one place where it appears.
    if (!a.available && log_)
        log_->Log(infra::logger::Level::Debug, "语音播报当前不可用", {{"reason", a.reason}});
    return {supported, a.available};
}

Status SpeechSettingsService::Save(const SpeechSettings& s) const {
    // TL_CHECK returns the error at once when the group cannot be saved, so Stop is reached only
    // after success.
    TL_CHECK(cfg_->SaveGroup({{keys::SpeechEnabled, s.Enabled},
                              {keys::SpeechOnRecharge, s.OnRecharge},
                              {keys::SpeechOnCheckout, s.OnCheckout}}));
    // What was said under the old switches stops with them.
    if (speaker_) speaker_->Stop();
    return Ok();
}

std::shared_ptr<SpeechSettingsService> NewSpeechSettingsService(
    std::shared_ptr<infra::config::Config> cfg, std::shared_ptr<infra::logger::Logger> log,
    std::shared_ptr<infra::speech::Speaker> speaker) {
    return std::make_shared<SpeechSettingsService>(std::move(cfg), std::move(log), std::move(speaker));
}

}  // namespace tellam::service
