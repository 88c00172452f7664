/*
 * Turns the plain engine calls into a backend that sends settings only when they change and picks
 * a Chinese voice by itself. Speak passes its options through Apply, which compares them with the
 * values last asked for, and then queues the text; a changed voice request goes on to SetVoice,
 * which searches the sorted list from Voices. Setting failures are reported as warnings and the
 * text is still spoken, while failures to synthesize, cancel or list go back to the caller with
 * their cause. After Close the backend answers calls without touching an engine.
 */
#include <algorithm>
#include <array>
#include <memory>
#include <thread>
#include <utility>

#include "base/text.h"
#include "platform/tts/engine.h"

namespace tellam::platform::tts {

namespace {

// 175 × 3^(rate/10) rounded, for rate -10..10, held to 80..450.
constexpr std::array<int, 21> kWordsPerMinute = {80,  80,  80,  81,  91,  101, 113, 126, 140, 157, 175,
                                                 195, 218, 243, 272, 303, 338, 378, 421, 450, 450};

// Changes ASCII letters only, so the bytes of UTF-8 names pass through and the result does not
// depend on the C locale.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Splits at ";", trims, lowercases and drops empty parts: "cmn; ZH;" gives "cmn" and "zh".
std::vector<std::string> Languages(const std::string& joined) {
    std::vector<std::string> out;
    size_t start = 0;
    // `start` may equal the size, where substr still yields an empty part; the last part sets it
    // to size + 1, which ends the loop.
    while (start <= joined.size()) {
        size_t end = joined.find(';', start);
        if (end == std::string::npos) end = joined.size();
        std::string part = Lower(base::TrimSpace(std::string_view(joined).substr(start, end - start)));
        if (!part.empty()) out.push_back(std::move(part));
        start = end + 1;
    }
    return out;
}

// The hyphen in the prefixes keeps longer codes that merely begin with the same letters out. A
// bare "zh" does not count as Mandarin, so "yue;zh-yue;zh" stays in the group of other Chinese
// voices.
bool IsMandarinLanguage(const std::string& lang) {
    return lang == "cmn" || lang.starts_with("cmn-") || lang == "zh-cmn" || lang.starts_with("zh-cmn-");
}

// 0: Mandarin as pinyin, 1: other Mandarin, 2: other Chinese, 3: the rest.
int ChoiceRank(const Voice& v) {
    // `Chinese` must be filled in before ranking; with the default false even a Mandarin voice
    // would rank last.
    if (!v.Chinese) return 3;
    auto langs = Languages(v.Language);
    if (std::ranges::find(langs, "cmn-latn-pinyin") != langs.end()) return 0;
    if (std::ranges::any_of(langs, IsMandarinLanguage)) return 1;
    return 2;
}

// Owns the engine. A null engine_ means closed, and the methods that need the engine test for it
// first.
class EngineBackend final : public Backend {
public:
    EngineBackend(std::unique_ptr<Engine> engine, WarnFn warn) : engine_(std::move(engine)), warn_(std::move(warn)) {
        // The engine must not be null here. Its starting voice is what ActiveVoice reports until a
        // voice is set.
        activeVoice_ = engine_->CurrentVoice();
    }
    ~EngineBackend() override { Close(); }

    std::string ActiveVoice() const override { return activeVoice_; }

    void Close() override {
        // A second Close, or the destructor after a Close, ends here, so Terminate is called once.
        if (!engine_) return;
        engine_->Terminate();
        engine_.reset();
    }

    Status Purge() override {
        if (!engine_) return Ok();
        if (auto st = engine_->Cancel(); !st) return Fail(Error::WithCause("停止语音播报失败：" + st.error().Text(), st.error()));
        return Ok();
    }

    Status Speak(const std::string& text, const Options& opts) override {
        // An empty text returns before Apply, so its options are neither sent nor remembered.
        if (text.empty() || !engine_) return Ok();
        Apply(opts);
        if (auto st = engine_->Synth(text); !st) return Fail(Error::WithCause("语音合成失败：" + st.error().Text(), st.error()));
        return Ok();
    }

    Result<std::vector<Voice>> Voices() override {
        if (!engine_) return std::vector<Voice>{};
        auto listed = engine_->ListVoices();
        if (!listed) return Fail(Error::WithCause("获取语音音色列表失败：" + listed.error().Text(), listed.error()));
        std::vector<Voice> out;
        out.reserve(listed->size());
        // An entry with neither identifier nor name is dropped; one without a name shows its
        // identifier instead.
        for (Voice& v : *listed) {
            if (v.ID.empty() && v.Name.empty()) continue;
            if (v.Name.empty()) v.Name = v.ID;
            v.Chinese = IsChineseVoice(v.ID, v.Name, v.Language);
            out.push_back(std::move(v));
        }
        OrderForChoice(out);
        return out;
    }

    bool WaitDone(std::chrono::milliseconds timeout) override {
        if (!engine_) return true;
        if (timeout <= std::chrono::milliseconds::zero()) timeout = std::chrono::milliseconds(100);
        // The engine offers no wait with a deadline, only the question.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // The question comes before the deadline check, so speech that has already ended gives
        // true however short the timeout. Between questions the calling thread sleeps 10 ms.
        while (engine_->IsPlaying()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    void Warn(std::string_view msg, nlohmann::ordered_json attrs = nlohmann::ordered_json::object()) const {
        if (warn_) warn_(msg, attrs);
    }

    // Each value is remembered before the engine is asked, so a refused setting gives one warning
    // instead of one for every text.
    void Apply(const Options& requested) {
        // Clamping precedes the comparison: a request for 15 after one for 10 is no change and
        // sends nothing.
        const int rate = std::clamp(requested.Rate, -10, 10);
        const int volume = std::clamp(requested.Volume, 0, 100);
        const bool first = !optionsApplied_;
        if (first || requested.VoiceID != voicePreference_) {
            voicePreference_ = requested.VoiceID;
            SetVoice(requested.VoiceID);
        }
        if (first || rate != rate_) {
            rate_ = rate;
            if (auto st = engine_->SetRate(WordsPerMinute(rate)); !st) Warn("设置语音语速失败", {{"error", st.error().LogText()}});
        }
        if (first || volume != volume_) {
            volume_ = volume;
            // The engine's 100 is normal loudness, so the setting goes as it is.
            if (auto st = engine_->SetVolume(volume); !st) Warn("设置语音音量失败", {{"error", st.error().LogText()}});
        }
        optionsApplied_ = true;
    }

    // Tries the wanted identifier, then the first Chinese voice in choice order, and otherwise
    // leaves the engine's voice alone.
    void SetVoice(const std::string& wanted) {
        auto voices = Voices();
        if (!voices) {
            Warn("枚举语音音色失败，保持当前音色", {{"error", voices.error().LogText()}});
            return;
        }
        // Points into `voices`, so the list has to stay unchanged until the function is done with
        // it.
        const Voice* chosen = nullptr;
        if (!wanted.empty()) {
            const std::string key = Lower(wanted);
            for (const Voice& v : *voices)
                if (Lower(v.ID) == key) {
                    chosen = &v;
                    break;
                }
            if (!chosen) Warn("配置的语音音色不存在，回退中文音色", {{"voice", wanted}});
        }
        if (!chosen) {
            for (const Voice& v : *voices)
                if (v.Chinese) {
                    chosen = &v;
                    break;
                }
        }
        if (!chosen) {
            Warn("未检测到中文语音音色，继续使用系统默认音色");
            return;
        }
        if (auto st = engine_->SetVoice(chosen->ID); !st) {
            Warn("设置语音音色失败", {{"error", st.error().LogText()}});
            return;
        }
        // The engine may accept the call and still keep another voice, so the voice is read back
        // and that answer, not the wish, becomes the active one.
        std::string current = engine_->CurrentVoice();
        if (Lower(current) != Lower(chosen->ID)) {
            Warn("语音音色未按预期生效", {{"want", chosen->ID}, {"got", current}});
        }
        activeVoice_ = current;
    }

    std::unique_ptr<Engine> engine_;
    WarnFn warn_;
    std::string activeVoice_;
    // The identifier as requested, not the voice chosen for it: a missing voice is looked up again
    // only when the request changes.
    std::string voicePreference_;
    int rate_ = 0;
    int volume_ = 100;
    bool optionsApplied_ = false;
};

}  // namespace

// Shifts -10..10 to the indexes 0..20: rate 15 is clamped to 10, reads entry 20 and gives 450.
int WordsPerMinute(int rate) { return kWordsPerMinute[static_cast<size_t>(std::clamp(rate, -10, 10) + 10)]; }

// The languages are tried first, then marks in the identifier and name. "zh" must stand alone or
// before a hyphen, so the language "zhx" does not match.
bool IsChineseVoice(const std::string& id, const std::string& name, const std::string& languages) {
    for (const std::string& lang : Languages(languages)) {
        if (lang == "cmn" || lang == "zh" || lang.starts_with("cmn-") || lang.starts_with("zh-")) return true;
    }
    const std::string text = Lower(id + " " + name);
    for (std::string_view mark : {"zh-cn", "zh_cn", "chinese", "huihui"})
        if (text.find(mark) != std::string::npos) return true;
    return false;
}

void OrderForChoice(std::vector<Voice>& voices) {
    // The sort must be stable, or voices of equal rank would lose the engine's order.
    std::ranges::stable_sort(voices, {}, ChoiceRank);
}

std::unique_ptr<Backend> NewEngineBackend(std::unique_ptr<Engine> engine, WarnFn warn) {
    return std::make_unique<EngineBackend>(std::move(engine), std::move(warn));
}

}  // namespace tellam::platform::tts
