#pragma once

#include "base/error.h"

namespace tellam::platform::tts {

// The sound device a spoken text would play on: the same search the speech
// engine makes (PulseAudio, then ALSA, then OSS), opened once and closed
// again. espeak-ng only writes to standard error when it finds none and then
// speaks into nothing, so the program asks first.
inline const Error ErrNoAudioOutput = Error::New("当前设备没有可用的声音输出");

[[nodiscard]] Status CheckAudioOutput();

}  // namespace tellam::platform::tts
