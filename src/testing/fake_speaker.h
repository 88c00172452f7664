/*
 * Keeps spoken texts and a count of stops in public members that a test reads back, with no sound
 * and an empty voice list.
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "infra/config/config.h"
#include "infra/config/keys.h"
#include "infra/speech/speaker.h"

namespace tellam::testing {

// Records what reaches the speaker; speaks only while switched on, as the real one does.
class FakeSpeaker final : public infra::speech::Speaker {
public:
    explicit FakeSpeaker(std::shared_ptr<infra::config::Config> cfg) : cfg_(std::move(cfg)) {}

    std::string ActiveVoice() const override { return ""; }
    infra::speech::SpeechAvailability Availability() const override { return availability; }
    void Close() override {}
    void Speak(std::string_view text) override {
        // The switch is read at each call, so a test can change the config between two texts;
        // while it is off the text is dropped.
        if (cfg_->Get(infra::config::keys::SpeechEnabled)) spoken.emplace_back(text);
    }
    void SpeakNow(std::string_view text) override { Speak(text); }
    // Records even while the switch is off, unlike Speak and SpeakNow, and ignores the options.
    void SpeakWith(std::string_view text, infra::speech::Options) override { spoken.emplace_back(text); }
    void Stop() override { ++stops; }
    bool Supported() const override { return true; }
    Result<std::vector<infra::speech::Voice>> Voices() override { return std::vector<infra::speech::Voice>{}; }

    std::vector<std::string> spoken;
    int stops = 0;
    // Handed out unchanged by Availability, so a test sets it beforehand.
    infra::speech::SpeechAvailability availability;

private:
    std::shared_ptr<infra::config::Config> cfg_;
};

}  // namespace tellam::testing
