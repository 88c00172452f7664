#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "platform/tts/backend.h"

namespace tellam::platform::tts {

// The speech engine's own calls, without any rule of ours: what a backend
// needs of espeak-ng, and what a test replaces to watch the option rules.
class Engine {
public:
    virtual ~Engine() = default;

    // Every installed voice in the engine's order, `Chinese` not yet decided.
    [[nodiscard]] virtual Result<std::vector<Voice>> ListVoices() = 0;
    [[nodiscard]] virtual Status SetVoice(const std::string& id) = 0;
    // The identifier of the engine's current voice; empty when it has none.
    virtual std::string CurrentVoice() = 0;
    [[nodiscard]] virtual Status SetRate(int wordsPerMinute) = 0;
    [[nodiscard]] virtual Status SetVolume(int volume) = 0;
    // Queues `text` (UTF-8) and returns without waiting for the sound.
    [[nodiscard]] virtual Status Synth(const std::string& text) = 0;
    [[nodiscard]] virtual Status Cancel() = 0;
    // Whether sound is still playing; a failed question counts as not.
    virtual bool IsPlaying() = 0;
    virtual void Terminate() = 0;
};

// Words per minute for a rate of -10..10 (clamped): 175 × 3^(rate/10), held
// to 80..450, the engine's own range. From a table, so that nothing is
// computed in floating point while speaking.
int WordsPerMinute(int rate);

// A backend over `engine`: voice, rate and volume are sent on the first
// Speak and afterwards only when they change; the voice is chosen among the
// engine's voices.
std::unique_ptr<Backend> NewEngineBackend(std::unique_ptr<Engine> engine, WarnFn warn);

}  // namespace tellam::platform::tts
