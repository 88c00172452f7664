/*
 * Puts the login and manager checks in front of the speech settings service: reading the settings
 * or the state takes a login, saving takes a manager. After the check the service's answer is
 * returned as it is.
 */
#include "controller/speech/speech_controller.h"

#include "base/assert.h"
#include "controller/binding.h"

namespace tellam::controller {

SpeechController::SpeechController(std::shared_ptr<const service::SpeechSettingsService> speech,
                                   std::shared_ptr<Guard> guard)
    : speech_(std::move(speech)), guard_(std::move(guard)) {
    // Tests the member, since the parameter has been moved from. The guard is not asserted, but
    // every method dereferences it.
    TL_ASSERT(speech_ != nullptr);
}

Result<SpeechSettings> SpeechController::GetSpeechSettings() const {
    TL_TRY(guard_->RequireLogin());
    return speech_->Settings();
}

Result<SpeechState> SpeechController::GetSpeechState() const {
    TL_TRY(guard_->RequireLogin());
    return speech_->State();
}

// There is no validator in this class, so the request goes to the service unchecked and its status
// is returned.
Status SpeechController::SaveSpeechSettings(SpeechSettings req) const {
    TL_TRY(guard_->RequireManager());
    return speech_->Save(req);
}

std::shared_ptr<SpeechController> NewSpeech(std::shared_ptr<const service::SpeechSettingsService> speech,
                                            std::shared_ptr<Guard> guard) {
    return std::make_shared<SpeechController>(std::move(speech), std::move(guard));
}

// Callers use these strings, so a new method needs its own line.
platform::shell::BoundService BindSpeech(std::shared_ptr<SpeechController> c) {
    platform::shell::BoundService s("Speech");
    BindMethod(s, "GetSpeechSettings", c, &SpeechController::GetSpeechSettings);
    BindMethod(s, "GetSpeechState", c, &SpeechController::GetSpeechState);
    BindMethod(s, "SaveSpeechSettings", c, &SpeechController::SaveSpeechSettings);
    return s;
}

}  // namespace tellam::controller
