/*
 * Speaks short texts through an engine that is opened, used and closed on one worker thread.
 * Callers clean a text, put it into the shared state under its mutex and signal the worker, so
 * speaking does not wait for the engine. The worker answers voice-list requests, obeys interrupts
 * and plays one text at a time, checking for both between polls. The engine is opened on first
 * need and a failed open is final. Close raises a flag and waits a limited time for the worker to
 * end; the state is shared, so a slower worker can still finish.
 */
#include "infra/speech/speaker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "infra/crashlog/crashlog.h"

namespace tellam::infra::speech {

namespace {

// Counts waiting texts only, since the one being spoken has already left the queue. With three
// waiting, a fourth pushes out the oldest.
constexpr size_t kQueueLimit = 3;
constexpr size_t kTextLimit = 500;  // code points

bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The next code point of `s` from `i` and its length; a malformed sequence
// gives nullopt and a length of one byte.
std::pair<std::optional<char32_t>, size_t> Decode(std::string_view s, size_t i) {
    // The caller guarantees that i lies inside s.
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return {b, 1};
    // Continuation bytes and the leads 0xC0 and 0xC1 give 0. Bytes above 0xF4 fall into the
    // three-byte branch and are refused by the next check.
    size_t len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
    if (len == 0 || b > 0xF4 || i + len > s.size()) return {std::nullopt, 1};
    // The mask keeps the payload bits of the lead byte. For E4 BD A0 these are 0x4, then 0x3D and
    // 0x20 are shifted in, giving 0x4F60.
    char32_t c = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; ++k) {
        const auto cont = static_cast<unsigned char>(s[i + k]);
        // Skipping just one byte lets decoding resume at the byte that broke the sequence, which
        // may start a valid character.
        if ((cont & 0xC0) != 0x80) return {std::nullopt, 1};
        c = (c << 6) | (cont & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        return {std::nullopt, 1};
    return {c, len};
}

struct Utterance {
    std::string text;
    // True means opts applies as given; false means the settings are read when the text is played.
    bool override = false;
    Options opts;
};

// A slot shared by one waiting caller and the worker. It is filled and read under the state's
// mutex, and nullopt means not answered yet.
struct VoiceReply {
    std::optional<Result<std::vector<Voice>>> answer;
};

// Everything the callers and the worker share; the worker holds it too, so
// it outlives a speaker that is let go of while the worker still runs.
struct State {
    SettingsFn settings;
    std::shared_ptr<logger::Logger> log;
    OpenFn open;
    Timing timing;

    // Guards the mutable fields below. The four members above are set before the worker starts and
    // are then read without the lock.
    mutable std::mutex mu;
    std::condition_variable wake;     // the worker's wake-up signal
    bool signalled = false;           // one pending signal at most
    std::condition_variable replies;  // voice-list answers and the worker's end
    std::deque<Utterance> queue;
    bool interrupt = false;
    bool closed = false;
    std::vector<std::shared_ptr<VoiceReply>> voiceReqs;
    std::vector<Voice> cachedVoices;
    std::string activeVoice;
    bool unavailable = false;
    std::string unavailableReason;
    bool done = false;
    std::once_flag closeOnce;

    void signal() {
        std::lock_guard lock(mu);
        signalled = true;
        wake.notify_one();
    }
};

// Cleaning happens before the lock is taken. Text that cleans to nothing returns before the flush,
// so it interrupts nothing either.
void Push(State& s, std::string_view raw, bool override, Options opts, bool flush) {
    std::string text = SanitizeText(raw);
    if (text.empty()) return;
    size_t dropped = 0;
    {
        std::lock_guard lock(s.mu);
        if (s.closed) return;
        if (flush) {
            // The old texts go before the new one is added, so a flush leaves exactly the new text
            // waiting behind the interrupt.
            s.queue.clear();
            s.interrupt = true;
        }
        s.queue.push_back({std::move(text), override, std::move(opts)});
        while (s.queue.size() > kQueueLimit) {
            s.queue.pop_front();
            ++dropped;
        }
        s.signalled = true;
        s.wake.notify_one();
    }
    if (dropped > 0 && s.log) s.log->Warn("语音待播队列已满，丢弃最旧文案", {{"dropped", dropped}});
}

// The worker's side: the backend and every call into it.
class Worker {
public:
    explicit Worker(std::shared_ptr<State> s) : s_(std::move(s)) {}

    void Run() {
        // Whatever ends the loop, even an exception the task starter records,
        // the worker is over and Close must not wait for it.
        struct Done {
            Worker* w;
            ~Done() { w->Finish(); }
        } done{this};
        Loop();
        Shutdown();
    }

private:
    // Each pass copies the flags under the lock and then works without it, since the engine calls
    // may be slow and the helpers lock the same non-recursive mutex.
    void Loop() {
        for (;;) {
            std::optional<Utterance> next;
            bool closed = false;
            bool interrupt = false;
            {
                std::lock_guard lock(s_->mu);
                closed = s_->closed;
                interrupt = s_->interrupt;
                s_->interrupt = false;
                // Nothing is popped while an interrupt is pending. The text of SpeakNow therefore
                // stays queued through the purge and is played on the next pass.
                if (!closed && !interrupt && !s_->queue.empty()) {
                    next = std::move(s_->queue.front());
                    s_->queue.pop_front();
                }
            }
            if (closed) return;
            serveVoiceRequests();
            if (interrupt) {
                if (backend_) {
                    if (auto st = backend_->Purge(); !st) Warn("停止语音播报失败", st.error());
                }
                continue;
            }
            if (!next) {
                std::unique_lock lock(s_->mu);
                // The predicate catches a signal sent before the wait began, so no wake-up is
                // lost. A timeout merely leads to another pass.
                s_->wake.wait_for(lock, s_->timing.idle, [&] { return s_->signalled; });
                s_->signalled = false;
                continue;
            }
            if (!ensureBackend()) continue;  // dropped: there is no engine
            Speak(*next);
        }
    }

    // Needs an open backend_. Settings are read here rather than when the text was queued, so a
    // change made in between applies to it.
    void Speak(const Utterance& u) {
        Options opts = u.opts;
        if (!u.override) {
            config::SpeechConfig cfg = s_->settings ? s_->settings() : config::SpeechConfig{};
            opts = {cfg.Rate, cfg.Volume, cfg.VoiceID};
        }
        if (auto st = backend_->Speak(u.text, opts); !st) {
            Warn("语音播报失败", st.error());
            return;
        }
        {
            std::lock_guard lock(s_->mu);
            s_->activeVoice = backend_->ActiveVoice();
        }
        // False means the sentence is still playing, so the poll interval bounds how long a stop
        // or a voice request has to wait.
        while (!backend_->WaitDone(s_->timing.poll)) {
            serveVoiceRequests();
            bool stop = false;
            {
                std::lock_guard lock(s_->mu);
                stop = s_->closed || s_->interrupt;
                // Clearing the flag here saves the main loop a second purge. closed is left set,
                // so that loop sees it and ends.
                s_->interrupt = false;
            }
            if (stop) {
                if (auto st = backend_->Purge(); !st) Warn("打断语音播报失败", st.error());
                return;
            }
        }
    }

    void Shutdown() {
        if (backend_) {
            Ignore(backend_->Purge(), "at shutdown a sentence left playing changes nothing");
            backend_->WaitDone(s_->timing.drainWait);
        }
        // Voices refuses new requests once closed is set, so after this no caller is left waiting
        // for an answer.
        answerVoiceRequests(ErrClosed);
        if (backend_) {
            backend_->Close();
            backend_.reset();
        }
    }

    // The engine is closed before done is set, so a Close that returns without timing out knows
    // the engine is gone. After a normal Shutdown there is nothing left to release.
    void Finish() {
        // A worker that ends by an exception still owns the engine: let it go here.
        if (backend_) {
            backend_->Close();
            backend_.reset();
        }
        std::lock_guard lock(s_->mu);
        s_->done = true;
        s_->replies.notify_all();
    }

    bool ensureBackend() {
        if (backend_) return true;
        {
            std::lock_guard lock(s_->mu);
            if (s_->unavailable) return false;  // a failed open is final
        }
        // Opened without the lock, so callers are not held up by a slow engine. A missing open
        // function and a success holding a null pointer both count as failure.
        Result<std::unique_ptr<platform::tts::Backend>> opened =
            s_->open ? s_->open() : Result<std::unique_ptr<platform::tts::Backend>>(Fail("没有语音引擎"));
        if (!opened || !*opened) {
            Error err = opened ? Error::New("没有语音引擎") : opened.error();
            {
                std::lock_guard lock(s_->mu);
                s_->unavailable = true;
                s_->unavailableReason = err.Text();
            }
            Warn("语音播报后端不可用", err);
            return false;
        }
        backend_ = std::move(*opened);
        std::lock_guard lock(s_->mu);
        s_->unavailable = false;
        s_->unavailableReason.clear();
        return true;
    }

    std::vector<std::shared_ptr<VoiceReply>> TakeRequests() {
        std::lock_guard lock(s_->mu);
        // Taking the whole list and leaving an empty one means each request is answered once.
        return std::exchange(s_->voiceReqs, {});
    }

    void Answer(const std::vector<std::shared_ptr<VoiceReply>>& reqs, const Result<std::vector<Voice>>& r) {
        std::lock_guard lock(s_->mu);
        for (const auto& req : reqs) req->answer = r;
        // Wakes everyone because several callers may wait, each checking its own slot.
        s_->replies.notify_all();
    }

    void serveVoiceRequests() {
        auto reqs = TakeRequests();
        if (reqs.empty()) return;
        if (!ensureBackend()) {
            std::string reason;
            {
                std::lock_guard lock(s_->mu);
                reason = s_->unavailableReason;
            }
            Answer(reqs, Fail(Error::New(reason)));
            return;
        }
        Result<std::vector<Voice>> voices = backend_->Voices();
        if (!voices) {
            // A failure or an empty list is passed on but not cached, so the next call asks the
            // engine again.
            Warn("枚举语音音色失败", voices.error());
        } else if (!voices->empty()) {
            std::lock_guard lock(s_->mu);
            s_->cachedVoices = *voices;
        }
        Answer(reqs, voices);
    }

    void answerVoiceRequests(const Error& err) {
        auto reqs = TakeRequests();
        if (!reqs.empty()) Answer(reqs, Fail(err));
    }

    void Warn(std::string_view msg, const Error& err) const {
        if (s_->log) s_->log->Warn(msg, {{"error", err}});
    }

    std::shared_ptr<State> s_;
    std::unique_ptr<platform::tts::Backend> backend_;
};

class SpeakerImpl final : public Speaker {
public:
    explicit SpeakerImpl(std::shared_ptr<State> s) : s_(std::move(s)) {}
    ~SpeakerImpl() override { Close(); }

    std::string ActiveVoice() const override {
        std::lock_guard lock(s_->mu);
        return s_->activeVoice;
    }

    // Reports available until an open has actually failed, since the engine is not tried before it
    // is needed.
    SpeechAvailability Availability() const override {
        std::lock_guard lock(s_->mu);
        if (s_->closed) return {false, ErrClosed.Text()};
        if (s_->unavailable) return {false, s_->unavailableReason};
        return {true, ""};
    }

    void Close() override {
        // A second caller arriving meanwhile blocks until the first is through; later calls return
        // at once.
        std::call_once(s_->closeOnce, [this] {
            std::unique_lock lock(s_->mu);
            s_->closed = true;
            s_->queue.clear();
            s_->interrupt = true;
            s_->signalled = true;
            s_->wake.notify_one();
            // The wait releases the mutex, which the worker needs in order to see closed and to
            // set done.
            if (!s_->replies.wait_for(lock, s_->timing.closeWait, [&] { return s_->done; })) {
                lock.unlock();
                if (s_->log) s_->log->Warn("语音播报关闭超时");
            }
        });
    }

    void Speak(std::string_view text) override {
        if (Enabled()) Push(*s_, text, false, {}, false);
    }
    void SpeakNow(std::string_view text) override {
        if (Enabled()) Push(*s_, text, false, {}, true);
    }
    // Skips the Enabled check, so the text is spoken with its own options even when speech is
    // switched off in the settings.
    void SpeakWith(std::string_view text, Options opts) override { Push(*s_, text, true, std::move(opts), false); }

    // Silences the current text and drops the waiting ones, but texts pushed later are spoken as
    // usual.
    void Stop() override {
        std::lock_guard lock(s_->mu);
        if (s_->closed) return;
        s_->queue.clear();
        s_->interrupt = true;
        s_->signalled = true;
        s_->wake.notify_one();
    }

    bool Supported() const override { return true; }

    Result<std::vector<Voice>> Voices() override {
        std::unique_lock lock(s_->mu);
        if (s_->closed) return Fail(ErrClosed);
        // A cached list is returned without involving the worker.
        if (!s_->cachedVoices.empty()) return s_->cachedVoices;
        auto reply = std::make_shared<VoiceReply>();
        s_->voiceReqs.push_back(reply);
        s_->signalled = true;
        s_->wake.notify_one();
        // A late answer stays in the slot and goes with it.
        if (!s_->replies.wait_for(lock, s_->timing.voicesTimeout, [&] { return reply->answer || s_->done; }))
            return Fail(ErrVoicesTimeout);
        // The answer is looked at before the worker's end, so a list that arrived just as the
        // worker finished is still returned.
        if (reply->answer) return *reply->answer;
        return Fail(ErrClosed);
    }

private:
    bool Enabled() const { return s_->settings && s_->settings().Enabled; }

    std::shared_ptr<State> s_;
};

}  // namespace

// Reduces text to at most 500 code points with single spaces between words. A space is written
// only when another character follows, so "  a \n\n b " becomes "a b".
std::string SanitizeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t count = 0;
    bool pendingSpace = false;
    for (size_t i = 0; i < text.size() && count < kTextLimit;) {
        auto [c, len] = Decode(text, i);
        std::string_view bytes = text.substr(i, len);
        i += len;
        if (!c) continue;  // not UTF-8: nothing the engine could read
        if (*c == '\n' || *c == '\r' || *c == '\t' || IsWhiteSpace(*c)) {
            pendingSpace = !out.empty();
            continue;
        }
        // Tabs and line breaks were handled as spaces above. Other control characters vanish
        // without leaving a gap, so a 0x01 between a and b gives "ab".
        if (*c < 0x20 || *c == 0x7F) continue;
        if (pendingSpace) {
            out += ' ';
            ++count;
            pendingSpace = false;
            if (count == kTextLimit) break;
        }
        out += bytes;
        ++count;
    }
    return out;
}

std::shared_ptr<Speaker> NewSpeaker(SettingsFn settings, std::shared_ptr<logger::Logger> log, OpenFn open,
                                    Timing timing) {
    auto s = std::make_shared<State>();
    s->settings = std::move(settings);
    // Copied rather than moved, because the thread starter below takes the logger as well.
    s->log = log;
    s->open = std::move(open);
    s->timing = timing;
    auto speaker = std::make_shared<SpeakerImpl>(s);
    // Its own thread for its whole life: the engine's state belongs to it.
    crashlog::Go(std::move(log), "speech", [s] { Worker(s).Run(); });
    return speaker;
}

std::shared_ptr<Speaker> New(std::shared_ptr<config::Config> cfg, std::shared_ptr<logger::Logger> log, OpenFn open) {
    // The lambda reads the configuration on each call and keeps it alive for as long as the worker
    // or the speaker needs it.
    return NewSpeaker([cfg] { return config::Speech(cfg.get()); }, std::move(log), std::move(open));
}

void Bind(const RegisterStop& registerStop, std::shared_ptr<Speaker> speaker) {
    // The registered callback shares ownership, so the speaker lives at least until that callback
    // is released.
    registerStop("voice speaker", [speaker] {
        if (speaker) speaker->Close();
    });
}

// Turns each key of the JSON object into one log attribute, in the object's order. With a null
// logger the warning is dropped.
platform::tts::WarnFn WarnInto(std::shared_ptr<logger::Logger> log) {
    return [log](std::string_view msg, const nlohmann::ordered_json& attrs) {
        if (!log) return;
        std::vector<logger::Attr> out;
        for (auto it = attrs.begin(); it != attrs.end(); ++it) out.emplace_back(it.key(), it.value());
        log->Log(logger::Level::Warn, msg, out);
    };
}

}  // namespace tellam::infra::speech
