/*
 * Probes for a usable sound output by opening a device without playing anything, and turns a
 * failure into ErrNoAudioOutput with the reason as detail. Close runs only after a successful
 * open, destroy on both paths.
 */
#include "platform/tts/audio_output.h"

#include <pcaudiolib/audio.h>

#include <string>

namespace tellam::platform::tts {

Status CheckAudioOutput() {
    audio_object* out = create_audio_device_object(nullptr, "tellam", "语音播报");
    if (out == nullptr) {
        return Fail(Error::WithDetail(ErrNoAudioOutput.Text(), "no PulseAudio, ALSA or OSS output", ErrNoAudioOutput));
    }
    // The format and rate espeak-ng plays in.
    const int err = audio_object_open(out, AUDIO_OBJECT_FORMAT_S16LE, 22050, 1);
    std::string why;
    if (err != 0) {
        // The text is copied into `why` while the object it was asked from still exists.
        const char* text = audio_object_strerror(out, err);
        why = text != nullptr ? text : "audio_object_open failed";
    } else {
        audio_object_close(out);
    }
    audio_object_destroy(out);
    if (err != 0) return Fail(Error::WithDetail(ErrNoAudioOutput.Text(), why, ErrNoAudioOutput));
    return Ok();
}

}  // namespace tellam::platform::tts
