#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"

// The speech engine behind the voice announcements: espeak-ng on this
// platform, a recording fake for tests and headless runs. A backend is made,
// used and closed on one thread, the speech worker's.
namespace tellam::platform::tts {

// One installed voice.
struct Voice {
    std::string ID;        // the engine's identifier, such as "sit/cmn-Latn-pinyin"
    std::string Name;      // the engine's display name
    std::string Language;  // the voice's languages, most preferred first, joined by ";"
    bool Chinese = false;

    bool operator==(const Voice&) const = default;
};

// How one text is spoken.
struct Options {
    int Rate = 0;      // -10 to 10
    int Volume = 100;  // 0 to 100
    std::string VoiceID;  // empty: the first Chinese voice

    bool operator==(const Options&) const = default;
};

// The backend reports a degraded state (a voice it could not set, say)
// through the program's logger, which lives in a higher layer and is handed in
// as this function.
using WarnFn = std::function<void(std::string_view message, const nlohmann::ordered_json& attrs)>;

class Backend {
public:
    virtual ~Backend() = default;

    // The identifier of the voice in use, as the engine reported it last.
    virtual std::string ActiveVoice() const = 0;
    // Releases the engine; the backend is not used afterwards.
    virtual void Close() = 0;
    // Cuts off what is being spoken and whatever the engine still holds.
    [[nodiscard]] virtual Status Purge() = 0;
    // Starts speaking `text` and returns at once; an empty text is no error.
    [[nodiscard]] virtual Status Speak(const std::string& text, const Options& opts) = 0;
    [[nodiscard]] virtual Result<std::vector<Voice>> Voices() = 0;
    // Waits up to `timeout` (100 ms when zero or less) for the speech to end;
    // true when it has.
    virtual bool WaitDone(std::chrono::milliseconds timeout) = 0;
};

// The Chinese-voice test on a voice's identifier, name and languages (";"
// between them): a name or identifier naming Chinese, or a language that is
// Mandarin or Chinese.
bool IsChineseVoice(const std::string& id, const std::string& name, const std::string& languages);

// The voices in the order the automatic choice looks at them: Mandarin
// written as pinyin first (plain Mandarin spells out many common characters),
// then the other Mandarin voices, then Cantonese and any other Chinese voice,
// then the rest, each group in the engine's order.
void OrderForChoice(std::vector<Voice>& voices);

}  // namespace tellam::platform::tts
