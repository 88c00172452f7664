#pragma once

#include <memory>

#include "base/error.h"
#include "controller/guard.h"
#include "controller/speech/speech_records.h"
#include "platform/shell/bound_service.h"
#include "service/speech/speech_settings.h"

namespace tellam::controller {

// The bound service "Speech": the voice switches of the settings window and
// whether this machine can speak. Reading needs a login; saving, like every
// write of the settings window, a manager.
class SpeechController {
public:
    SpeechController(std::shared_ptr<const service::SpeechSettingsService> speech,
                     std::shared_ptr<Guard> guard);

    [[nodiscard]] Result<SpeechSettings> GetSpeechSettings() const;
    [[nodiscard]] Result<SpeechState> GetSpeechState() const;
    [[nodiscard]] Status SaveSpeechSettings(SpeechSettings req) const;

private:
    std::shared_ptr<const service::SpeechSettingsService> speech_;
    std::shared_ptr<Guard> guard_;
};

std::shared_ptr<SpeechController> NewSpeech(std::shared_ptr<const service::SpeechSettingsService> speech,
                                            std::shared_ptr<Guard> guard);

// The bound service "Speech": every method above by its own name.
platform::shell::BoundService BindSpeech(std::shared_ptr<SpeechController> c);

}  // namespace tellam::controller
