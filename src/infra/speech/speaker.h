#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "infra/config/config.h"
#include "infra/config/settings.h"
#include "infra/logger/logger.h"
#include "platform/tts/backend.h"

// The program's one voice output: callers hand it short texts and return at
// once; one worker thread, the only one that touches the speech engine,
// speaks them one after another.
namespace tellam::infra::speech {

using platform::tts::Options;
using platform::tts::Voice;

inline const Error ErrClosed = Error::New("语音播报已关闭");
inline const Error ErrVoicesTimeout = Error::New("语音音色枚举超时");

// Opens the engine; called on the worker thread, at most once a process
// when it fails.
using OpenFn = std::function<Result<std::unique_ptr<platform::tts::Backend>>()>;
// The speech settings as they are now; read for every text.
using SettingsFn = std::function<config::SpeechConfig()>;

struct SpeechAvailability {
    bool available = true;
    std::string reason;  // empty when available
};

class Speaker {
public:
    virtual ~Speaker() = default;

    // The engine's identifier of the voice in use, as last reported.
    virtual std::string ActiveVoice() const = 0;
    // Closed: "语音播报已关闭"; an engine that could not be opened: its
    // reason; otherwise available, also before the engine was ever tried.
    virtual SpeechAvailability Availability() const = 0;
    // Shuts the speaker down and waits for the worker, at most 2.5 s; later
    // calls do nothing.
    virtual void Close() = 0;
    // Queued when speech is switched on.
    virtual void Speak(std::string_view text) = 0;
    // Queued when speech is switched on, cutting off what plays and waits.
    virtual void SpeakNow(std::string_view text) = 0;
    // Queued with its own options, switched on or not.
    virtual void SpeakWith(std::string_view text, Options opts) = 0;
    // Cuts off what plays and empties the queue.
    virtual void Stop() = 0;
    virtual bool Supported() const = 0;
    // The installed voices: asked of the engine once, then kept.
    [[nodiscard]] virtual Result<std::vector<Voice>> Voices() = 0;
};

// How long the worker waits for things; tests shorten the waits they sit out.
struct Timing {
    std::chrono::milliseconds poll{100};           // between questions while a text plays
    std::chrono::milliseconds idle{1000};          // the longest sleep with nothing to do
    std::chrono::milliseconds voicesTimeout{3000};
    std::chrono::milliseconds closeWait{2500};
    std::chrono::milliseconds drainWait{2000};     // for the engine to fall silent at shutdown
};

// The speaker over `settings`, with its worker "speech" started through the
// crash log's task starter.
std::shared_ptr<Speaker> NewSpeaker(SettingsFn settings, std::shared_ptr<logger::Logger> log, OpenFn open,
                                    Timing timing = {});
// The speaker of the program's configuration.
std::shared_ptr<Speaker> New(std::shared_ptr<config::Config> cfg, std::shared_ptr<logger::Logger> log, OpenFn open);

// Registers the speaker's one stop step ("voice speaker"), which closes it.
using RegisterStop = std::function<void(std::string name, std::function<void()> step)>;
void Bind(const RegisterStop& registerStop, std::shared_ptr<Speaker> speaker);

// A text as the engine gets it: control characters gone, line breaks and
// tabs as spaces, every run of white space (the ideographic space too) one
// space, no space at either end, at most 500 characters.
std::string SanitizeText(std::string_view text);

// The backend's warnings into the program's log.
platform::tts::WarnFn WarnInto(std::shared_ptr<logger::Logger> log);

}  // namespace tellam::infra::speech
