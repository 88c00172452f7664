#pragma once

#include <memory>

#include "base/error.h"
#include "controller/guard.h"
#include "controller/speech/speech_records.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "infra/speech/speaker.h"
#include "platform/shell/bound_service.h"

namespace tellam::controller {

// The bound service "Speech": the voice switches of the settings window and
// whether this machine can speak. Reading needs a login; saving, like every
// write of the settings window, a manager.
class SpeechController {
public:
    SpeechController(std::shared_ptr<infra::config::Config> cfg, std::shared_ptr<Guard> guard,
                     std::shared_ptr<infra::logger::Logger> log, std::shared_ptr<infra::speech::Speaker> speaker)
        : cfg_(std::move(cfg)), guard_(std::move(guard)), log_(std::move(log)), speaker_(std::move(speaker)) {}

    [[nodiscard]] Result<SpeechSettings> GetSpeechSettings() const;
    [[nodiscard]] Result<SpeechState> GetSpeechState() const;
    // Sets the three switches and writes the file; after a good write the
    // speaker falls silent. A failed write is returned as it is, the values
    // then hold for this run only and the speech goes on.
    [[nodiscard]] Status SaveSpeechSettings(SpeechSettings req) const;

private:
    std::shared_ptr<infra::config::Config> cfg_;
    std::shared_ptr<Guard> guard_;
    std::shared_ptr<infra::logger::Logger> log_;
    std::shared_ptr<infra::speech::Speaker> speaker_;
};

std::shared_ptr<SpeechController> NewSpeech(std::shared_ptr<infra::config::Config> cfg, std::shared_ptr<Guard> guard,
                                            std::shared_ptr<infra::logger::Logger> log,
                                            std::shared_ptr<infra::speech::Speaker> speaker);

// The bound service "Speech": every method above by its own name.
platform::shell::BoundService BindSpeech(std::shared_ptr<SpeechController> c);

}  // namespace tellam::controller
