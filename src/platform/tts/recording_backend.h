#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/tts/backend.h"

namespace tellam::platform::tts {

// What a recording backend was asked to do, shared between the backend (on
// the speech worker's thread) and whoever watches it: tests, and a headless
// run, whose texts go to a line file where the browser scenario reads them.
class Recording {
public:
    struct Settings {
        std::filesystem::path lineFile;         // empty: none; each spoken text one line (mode 0600)
        std::chrono::milliseconds speakingTime{0};  // how long a text plays
        bool hold = false;                      // a text plays until Finish or a purge
        std::vector<Voice> voices;              // what Voices answers
        bool holdVoices = false;                // Voices answers only after ReleaseVoices
    };
    struct Spoken {
        std::string text;
        Options options;
    };

    Recording() : Recording(Settings{}) {}
    explicit Recording(Settings s) : settings_(std::move(s)) {}

    // In the order they came: "speak <text>", "purge", "voices", "close".
    std::vector<std::string> Calls() const;
    std::vector<Spoken> SpokenTexts() const;
    std::vector<std::string> Texts() const;
    // The text playing now; empty when none.
    std::string Current() const;

    // Waits until `text` plays (or `timeout`); whether it does.
    bool WaitPlaying(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Waits until `n` calls were made (or `timeout`).
    bool WaitCalls(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Ends the text playing now.
    void Finish();
    void ReleaseVoices();
    // The next Speak fails with `err`.
    void FailNextSpeak(Error err);

private:
    friend class RecordingBackend;
    void Record(std::string call);

    Settings settings_;
    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    std::vector<std::string> calls_;
    std::vector<Spoken> spoken_;
    std::string current_;
    std::chrono::steady_clock::time_point playsUntil_{};
    bool voicesReleased_ = false;
    std::optional<Error> speakError_;
};

// A backend that speaks nothing and records everything in `recording`. A
// failure to write the line file is reported through `warn`, the text still
// counts as spoken.
std::unique_ptr<Backend> NewRecordingBackend(std::shared_ptr<Recording> recording, WarnFn warn = {});

}  // namespace tellam::platform::tts
