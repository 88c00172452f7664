#pragma once

#include <functional>
#include <memory>

#include "base/error.h"
#include "platform/tts/backend.h"

namespace tellam::platform::tts {

// Where espeak-ng sends its sound.
enum class EspeakOutput {
    Playback,  // the sound device (PulseAudio, PipeWire or ALSA); Speak returns at once
    Buffer,    // synchronously into the sample sink; Speak returns when the text is synthesised
};

// Receives 16-bit mono samples in Buffer mode.
using SampleSink = std::function<void(const short* samples, int count)>;

// Opens espeak-ng on the calling thread, which is the only thread that may use
// the backend afterwards: the engine keeps global state, so one process holds
// at most one open espeak-ng backend and a second open fails.
[[nodiscard]] Result<std::unique_ptr<Backend>> OpenEspeakBackend(WarnFn warn, EspeakOutput output = EspeakOutput::Playback,
                                                                 SampleSink sink = {});

}  // namespace tellam::platform::tts
