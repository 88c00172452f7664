#include "platform/tts/espeak_backend.h"

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/tts/audio_output.h"
#include "platform/tts/engine.h"

namespace tellam::platform::tts {

namespace {

// One engine a process: espeak-ng's state is global.
std::atomic<bool> gOpen{false};
// espeak-ng (1.51, Debian 12) starts its command thread even for
// synchronous output, and terminating it can wait forever for an
// acknowledgement that thread never sends: seen with an engine initialised a
// second time in one process, which then hung in espeak_Terminate. So the
// engine is initialised once per output and kept for the life of the
// process; closing a backend stops what it says, and the next open takes the
// same engine again. Only an open for the other output terminates it first.
std::mutex gInitMu;
std::optional<EspeakOutput> gInitialized;
// The sink of the open engine in Buffer mode; touched on the engine's thread only.
SampleSink gSink;

int OnSamples(short* wav, int count, espeak_EVENT*) {
    if (wav && count > 0 && gSink) gSink(wav, count);
    return 0;  // go on synthesising
}

Error EngineError(std::string_view call, int code) {
    return Error::WithDetail(fmt::format("语音引擎返回错误 {}", code), fmt::format("{} returned {}", call, code));
}

Status Check(std::string_view call, espeak_ERROR code) {
    if (code == EE_OK) return Ok();
    return Fail(EngineError(call, code));
}

// The languages of a voice: pairs of one priority byte and a text, up to an
// empty text; joined by ";" in their order.
std::string JoinLanguages(const char* list) {
    std::string out;
    if (!list) return out;
    const char* p = list;
    while (*p) {
        ++p;  // the priority
        size_t len = std::strlen(p);
        if (!out.empty()) out += ';';
        out.append(p, len);
        p += len + 1;
    }
    return out;
}

class EspeakEngine final : public Engine {
public:
    explicit EspeakEngine(EspeakOutput output) : output_(output) {}
    ~EspeakEngine() override { Terminate(); }

    Result<std::vector<Voice>> ListVoices() override {
        const espeak_VOICE** list = espeak_ListVoices(nullptr);
        if (!list) return Fail("返回为空");
        std::vector<Voice> out;
        for (const espeak_VOICE** v = list; *v; ++v) {
            Voice voice;
            voice.ID = (*v)->identifier ? (*v)->identifier : "";
            voice.Name = (*v)->name ? (*v)->name : "";
            voice.Language = JoinLanguages((*v)->languages);
            out.push_back(std::move(voice));
        }
        return out;
    }

    // espeak-ng takes a voice file's identifier ("sit/cmn-Latn-pinyin") as
    // its name too, which keeps the identifier the one key of a voice.
    Status SetVoice(const std::string& id) override { return Check("espeak_SetVoiceByName", espeak_SetVoiceByName(id.c_str())); }

    std::string CurrentVoice() override {
        const espeak_VOICE* v = espeak_GetCurrentVoice();
        return v && v->identifier ? v->identifier : "";
    }

    Status SetRate(int wordsPerMinute) override {
        return Check("espeak_SetParameter(espeakRATE)", espeak_SetParameter(espeakRATE, wordsPerMinute, 0));
    }
    Status SetVolume(int volume) override {
        return Check("espeak_SetParameter(espeakVOLUME)", espeak_SetParameter(espeakVOLUME, volume, 0));
    }

    Status Synth(const std::string& text) override {
        return Check("espeak_Synth", espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                                                  nullptr, nullptr));
    }

    Status Cancel() override { return Check("espeak_Cancel", espeak_Cancel()); }

    bool IsPlaying() override { return output_ == EspeakOutput::Playback && espeak_IsPlaying() == 1; }

    // Stops what is being said and frees the engine for the next open; the
    // engine itself stays initialised (see gInitialized).
    void Terminate() override {
        if (terminated_) return;
        terminated_ = true;
        if (output_ == EspeakOutput::Playback) Ignore(Cancel(), "关闭语音引擎时停止正在播报的内容");
        gSink = nullptr;
        gOpen.store(false);
    }

private:
    EspeakOutput output_;
    bool terminated_ = false;
};

}  // namespace

Result<std::unique_ptr<Backend>> OpenEspeakBackend(WarnFn warn, EspeakOutput output, SampleSink sink) {
    auto fail = [](const Error& cause) { return Fail(Error::WithCause("初始化语音引擎失败：" + cause.Text(), cause)); };
    const bool playback = output == EspeakOutput::Playback;
    // Without a device espeak-ng would "speak" into nothing and say so only
    // on standard error: the operator is told instead.
    if (playback) TL_CHECK(CheckAudioOutput());
    bool expected = false;
    if (!gOpen.compare_exchange_strong(expected, true)) return fail(Error::New("语音引擎已被占用"));
    {
        std::lock_guard lock(gInitMu);
        if (gInitialized && *gInitialized != output) {
            espeak_Terminate();
            gInitialized.reset();
        }
        if (!gInitialized) {
            int rate = espeak_Initialize(playback ? AUDIO_OUTPUT_PLAYBACK : AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr,
                                         espeakINITIALIZE_DONT_EXIT);
            if (rate <= 0) {
                gOpen.store(false);
                return fail(EngineError("espeak_Initialize", rate));
            }
            gInitialized = output;
        }
    }
    if (!playback) {
        gSink = std::move(sink);
        espeak_SetSynthCallback(OnSamples);
    }
    return NewEngineBackend(std::make_unique<EspeakEngine>(output), std::move(warn));
}

}  // namespace tellam::platform::tts
