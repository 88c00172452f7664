#pragma once

#include <memory>

#include "base/error.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "infra/speech/speaker.h"
#include "service/speech/speech_records.h"

namespace tellam::service {

// The voice switches of the configuration and whether this machine can speak.
class SpeechSettingsService {
public:
    // `speaker` may be null: the machine then cannot speak.
    SpeechSettingsService(std::shared_ptr<infra::config::Config> cfg,
                          std::shared_ptr<infra::logger::Logger> log,
                          std::shared_ptr<infra::speech::Speaker> speaker);

    SpeechSettings Settings() const;
    SpeechState State() const;
    // Sets the three switches and writes the file; after a good write the
    // speaker falls silent. A failed write is returned as it is, the values
    // then hold for this run only and the speech goes on.
    [[nodiscard]] Status Save(const SpeechSettings& s) const;

private:
    std::shared_ptr<infra::config::Config> cfg_;
    std::shared_ptr<infra::logger::Logger> log_;
    std::shared_ptr<infra::speech::Speaker> speaker_;
};

std::shared_ptr<SpeechSettingsService> NewSpeechSettingsService(
    std::shared_ptr<infra::config::Config> cfg, std::shared_ptr<infra::logger::Logger> log,
    std::shared_ptr<infra::speech::Speaker> speaker);

}  // namespace tellam::service
