/*
 * Keeps a log of what a speech backend is asked to do and simulates how long a text plays, without
 * making a sound. The backend writes into a shared Recording, which a watcher on another thread
 * can read, wait on or steer. Both sides go through the Recording's one mutex, and a change that a
 * waiter may depend on is followed by a notify on its condition variable. The line file is written
 * outside that mutex.
 */
#include "platform/tts/recording_backend.h"

#include <utility>

#include "platform/fs/append_file.h"

namespace tellam::platform::tts {

std::vector<std::string> Recording::Calls() const {
    std::lock_guard lock(mu_);
    return calls_;
}

std::vector<Recording::Spoken> Recording::SpokenTexts() const {
    std::lock_guard lock(mu_);
    return spoken_;
}

std::vector<std::string> Recording::Texts() const {
    std::lock_guard lock(mu_);
    std::vector<std::string> out;
    for (const auto& s : spoken_) out.push_back(s.text);
    return out;
}

std::string Recording::Current() const {
    std::lock_guard lock(mu_);
    return current_;
}

bool Recording::WaitPlaying(const std::string& text, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mu_);
    // Matches the text playing at the moment of a check, so one that has already ended does not
    // count; an empty `text` waits for silence.
    return cv_.wait_for(lock, timeout, [&] { return current_ == text; });
}

bool Recording::WaitCalls(size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mu_);
    // Calls made before the wait count too. A Speak that fails or gets an empty text adds none.
    return cv_.wait_for(lock, timeout, [&] { return calls_.size() >= n; });
}

void Recording::Finish() {
    std::lock_guard lock(mu_);
    current_.clear();
    cv_.notify_all();
}

void Recording::ReleaseVoices() {
    std::lock_guard lock(mu_);
    // Stays set, so later Voices calls do not wait either.
    voicesReleased_ = true;
    cv_.notify_all();
}

void Recording::FailNextSpeak(Error err) {
    std::lock_guard lock(mu_);
    speakError_ = std::move(err);
}

void Recording::Record(std::string call) {
    // mu_ is not recursive: the caller holds it already, and it must not be locked again here.
    calls_.push_back(std::move(call));
    cv_.notify_all();
}

class RecordingBackend final : public Backend {
public:
    RecordingBackend(std::shared_ptr<Recording> r, WarnFn warn) : r_(std::move(r)), warn_(std::move(warn)) {}

    std::string ActiveVoice() const override {
        std::lock_guard lock(r_->mu_);
        return active_;
    }

    void Close() override {
        std::lock_guard lock(r_->mu_);
        r_->Record("close");
    }

    Status Purge() override {
        std::lock_guard lock(r_->mu_);
        r_->current_.clear();
        r_->Record("purge");
        return Ok();
    }

    Status Speak(const std::string& text, const Options& opts) override {
        if (text.empty()) return Ok();
        {
            std::lock_guard lock(r_->mu_);
            if (r_->speakError_) {
                // The error is used up by this one call, which leaves the active voice, the texts
                // and the calls as they were.
                Error e = *r_->speakError_;
                r_->speakError_.reset();
                return Fail(std::move(e));
            }
            active_ = opts.VoiceID.empty() ? "recording" : opts.VoiceID;
            r_->spoken_.push_back({text, opts});
            r_->current_ = text;
            r_->playsUntil_ = std::chrono::steady_clock::now() + r_->settings_.speakingTime;
            r_->Record("speak " + text);
        }
        // The lock is released by now, so slow file access or a `warn_` that reads the recording
        // cannot block on it.
        if (!r_->settings_.lineFile.empty()) WriteLine(text);
        return Ok();
    }

    Result<std::vector<Voice>> Voices() override {
        std::unique_lock lock(r_->mu_);
        r_->Record("voices");
        // "voices" is recorded before this wait, so a watcher can see the request pending through
        // WaitCalls and then release it. The wait has no timeout.
        if (r_->settings_.holdVoices) r_->cv_.wait(lock, [&] { return r_->voicesReleased_; });
        return r_->settings_.voices;
    }

    bool WaitDone(std::chrono::milliseconds timeout) override {
        if (timeout <= std::chrono::milliseconds::zero()) timeout = std::chrono::milliseconds(100);
        std::unique_lock lock(r_->mu_);
        auto done = [&] {
            if (r_->current_.empty()) return true;
            if (r_->settings_.hold) return false;
            return std::chrono::steady_clock::now() >= r_->playsUntil_;
        };
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            auto until = deadline;
            // Nothing notifies when the speaking time runs out, so the wait is cut to that moment:
            // with 30 ms of speech and a timeout of 100 ms it wakes after 30.
            if (!r_->settings_.hold && r_->playsUntil_ < until) until = r_->playsUntil_;
            r_->cv_.wait_until(lock, until);
        }
        if (!done()) return false;
        // Time running out does not clear the text by itself; until this line Current still
        // reports it.
        r_->current_.clear();
        r_->cv_.notify_all();
        return true;
    }

private:
    void WriteLine(const std::string& text) {
        auto fd = fs::OpenForAppend(r_->settings_.lineFile, fs::FileMode::Private);
        Status st = fd ? fs::WriteAll(fd->Get(), text + "\n") : Status(Fail(fd.error()));
        if (!st && warn_) warn_("写入语音播报记录失败", {{"path", r_->settings_.lineFile.string()}, {"error", st.error().LogText()}});
    }

    std::shared_ptr<Recording> r_;
    WarnFn warn_;
    std::string active_;
};

std::unique_ptr<Backend> NewRecordingBackend(std::shared_ptr<Recording> recording, WarnFn warn) {
    return std::make_unique<RecordingBackend>(std::move(recording), std::move(warn));
}

}  // namespace tellam::platform::tts
