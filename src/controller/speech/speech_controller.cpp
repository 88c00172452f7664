#include "controller/speech/speech_controller.h"

#include "controller/binding.h"
#include "infra/config/keys.h"
#include "infra/config/settings.h"

namespace tellam::controller {

namespace keys = infra::config::keys;

Result<SpeechSettings> SpeechController::GetSpeechSettings() const {
    TL_TRY(guard_->RequireLogin());
    infra::config::SpeechConfig s = infra::config::Speech(cfg_.get());
    return SpeechSettings{s.Enabled, s.OnRecharge, s.OnCheckout};
}

Result<SpeechState> SpeechController::GetSpeechState() const {
    TL_TRY(guard_->RequireLogin());
    SpeechState out;
    out.Supported = speaker_ && speaker_->Supported();
    infra::speech::SpeechAvailability a =
        speaker_ ? speaker_->Availability() : infra::speech::SpeechAvailability{false, "没有语音播报组件"};
    out.Available = a.available;
    if (!a.available && log_) log_->Log(infra::logger::Level::Debug, "语音播报当前不可用", {{"reason", a.reason}});
    return out;
}

Status SpeechController::SaveSpeechSettings(SpeechSettings req) const {
    TL_TRY(guard_->RequireManager());
    TL_CHECK(cfg_->SaveGroup({{keys::SpeechEnabled, req.Enabled},
                              {keys::SpeechOnRecharge, req.OnRecharge},
                              {keys::SpeechOnCheckout, req.OnCheckout}}));
    // What was said under the old switches stops with them.
    if (speaker_) speaker_->Stop();
    return Ok();
}

std::shared_ptr<SpeechController> NewSpeech(std::shared_ptr<infra::config::Config> cfg, std::shared_ptr<Guard> guard,
                                            std::shared_ptr<infra::logger::Logger> log,
                                            std::shared_ptr<infra::speech::Speaker> speaker) {
    return std::make_shared<SpeechController>(std::move(cfg), std::move(guard), std::move(log), std::move(speaker));
}

platform::shell::BoundService BindSpeech(std::shared_ptr<SpeechController> c) {
    platform::shell::BoundService s("Speech");
    BindMethod(s, "GetSpeechSettings", c, &SpeechController::GetSpeechSettings);
    BindMethod(s, "GetSpeechState", c, &SpeechController::GetSpeechState);
    BindMethod(s, "SaveSpeechSettings", c, &SpeechController::SaveSpeechSettings);
    return s;
}

}  // namespace tellam::controller
