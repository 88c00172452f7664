#include "platform/tts/espeak_backend.h"

#include <espeak-ng/speak_lib.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <string>

#include "platform/tts/audio_output.h"
#include "testing/temp_dir.h"

namespace tellam::platform::tts {
namespace {

// The real engine, without a sound device: synthesised into a buffer.
TEST(EspeakBackend, SpeaksTheCheckoutAnnouncementInMandarin) {
    std::vector<std::string> warnings;
    long samples = 0;
    auto opened = OpenEspeakBackend([&](std::string_view msg, const nlohmann::ordered_json&) { warnings.emplace_back(msg); },
                                    EspeakOutput::Buffer, [&](const short*, int n) { samples += n; });
    ASSERT_TRUE(opened) << opened.error().LogText();
    auto& backend = **opened;
    EXPECT_FALSE(OpenEspeakBackend({}, EspeakOutput::Buffer)) << "one engine a process";

    auto voices = backend.Voices();
    ASSERT_TRUE(voices) << voices.error().LogText();
    ASSERT_GE(voices->size(), 2u);
    EXPECT_EQ((*voices)[0].ID, "sit/cmn-Latn-pinyin");
    EXPECT_TRUE((*voices)[0].Chinese);
    auto yue = std::ranges::find((*voices), std::string("sit/yue"), &Voice::ID);
    ASSERT_NE(yue, voices->end());
    EXPECT_TRUE(yue->Chinese) << "Cantonese is Chinese too, only chosen after Mandarin";

    const std::string text = "收款成功，99.9 元";
    ASSERT_TRUE(backend.Speak(text, {}));
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(backend.ActiveVoice(), "sit/cmn-Latn-pinyin") << "the engine takes a voice by its identifier";
    EXPECT_GT(samples, 22050 / 2) << "at least half a second of sound";
    EXPECT_TRUE(backend.WaitDone(std::chrono::milliseconds(0)));

    // The voice reads every character as Mandarin: the engine marks a switch
    // to another language's phonemes as "(en)" and the like.
    std::string phonemes;
    const void* p = text.c_str();
    while (p) phonemes += espeak_TextToPhonemes(&p, espeakCHARS_UTF8, 0);
    EXPECT_EQ(phonemes.find('('), std::string::npos) << phonemes;
    EXPECT_NE(phonemes.find("s.'ou55"), std::string::npos) << "收 is shou1: " << phonemes;

    backend.Close();
    auto again = OpenEspeakBackend({}, EspeakOutput::Buffer);
    EXPECT_TRUE(again) << "a closed engine may be opened again";
}

// A machine without a sound device: neither a sound server nor an ALSA
// device to play on. The engine is not taken, and the reason is the one the
// settings page shows.
TEST(EspeakBackend, PlaybackWithoutASoundDeviceIsRefusedWithItsReason) {
    testing::TempDir dir;
    const auto alsa = dir.path() / "asound.conf";
    std::ofstream(alsa) << "pcm.!default { type hw card 63 }\nctl.!default { type hw card 63 }\n";
    ::setenv("ALSA_CONFIG_PATH", alsa.c_str(), 1);
    ::setenv("PULSE_SERVER", (dir.path() / "no-pulse").c_str(), 1);
    auto st = CheckAudioOutput();
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().Is(ErrNoAudioOutput));
    EXPECT_EQ(st.error().Text(), "当前设备没有可用的声音输出");

    auto opened = OpenEspeakBackend({}, EspeakOutput::Playback);
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().Is(ErrNoAudioOutput)) << opened.error().LogText();
    ::unsetenv("PULSE_SERVER");
    ::unsetenv("ALSA_CONFIG_PATH");
    EXPECT_TRUE(OpenEspeakBackend({}, EspeakOutput::Buffer)) << "the refusal took no engine";
}

}  // namespace
}  // namespace tellam::platform::tts
