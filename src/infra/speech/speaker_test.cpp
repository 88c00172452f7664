/*
 * Checks the speaker through its public interface, with a recording in place of the engine that
 * notes the calls it receives. Start builds the pair and makes texts hold until the test finishes
 * them, so a test decides what is playing while it queues more. The usual path is to queue a text,
 * wait until the recording plays it, act on the speaker, then compare the recorded calls or logged
 * warnings. The speaker reaches the fixture's settings and open count through callbacks that take
 * the fixture's mutex. Text cleaning is also checked on its own, without a speaker.
 */
#include "infra/speech/speaker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/tts/recording_backend.h"
#include "testing/log_records.h"

namespace tellam::infra::speech {
namespace {

using namespace std::chrono_literals;
using platform::tts::Recording;

// A speaker over a recording whose texts play until the test finishes them.
class SpeakerTest : public ::testing::Test {
protected:
    // Sets hold even when the caller passes its own recording settings. The settings callback
    // returns a copy made under the lock, so SetEnabled can change them while the worker runs.
    void Start(Recording::Settings r = {}, Timing timing = {}) {
        r.hold = true;
        recording = std::make_shared<Recording>(std::move(r));
        speaker = NewSpeaker([this] {
            std::lock_guard lock(mu);
            return settings;
        },
                             log, [this] { return open(); }, timing);
    }
    // Counts the attempt before looking at openError, so failed attempts are counted as well.
    Result<std::unique_ptr<platform::tts::Backend>> open() {
        std::lock_guard lock(mu);
        ++opens;
        openCv.notify_all();
        if (openError) return Fail(*openError);
        return platform::tts::NewRecordingBackend(recording);
    }
    // True once n attempts have begun, even if they began before this call; false after 5 s. It
    // does not tell how an attempt ended.
    bool WaitOpens(int n) {
        std::unique_lock lock(mu);
        return openCv.wait_for(lock, 5s, [&] { return opens >= n; });
    }
    void SetEnabled(bool on) {
        std::lock_guard lock(mu);
        settings.Enabled = on;
    }
    // Finishes the text playing and waits for the next one.
    void FinishAndExpect(const std::string& next) {
        recording->Finish();
        EXPECT_TRUE(recording->WaitPlaying(next)) << next;
    }

    std::shared_ptr<logger::MemorySink> sink = std::make_shared<logger::MemorySink>();
    std::shared_ptr<logger::Logger> log = std::make_shared<logger::Logger>(sink);
    std::mutex mu;
    std::condition_variable openCv;
    config::SpeechConfig settings{true, "", 2, 80, true, true};
    int opens = 0;
    // Written without the mutex, so a test must set it before Start, while no worker exists.
    std::optional<Error> openError;
    std::shared_ptr<Recording> recording;
    // Declared last and so released first, ahead of the mutex and settings that its callbacks
    // reach through `this`.
    std::shared_ptr<Speaker> speaker;
};

TEST_F(SpeakerTest, AFourthWaitingTextPushesOutTheOldest) {
    Start();
    speaker->Speak("一");
    // Once "一" plays it no longer counts as waiting. The next four then overfill a queue of three:
    // "五" arrives while "二", "三" and "四" wait, and "二" is dropped.
    ASSERT_TRUE(recording->WaitPlaying("一"));
    for (const char* t : {"二", "三", "四", "五"}) speaker->Speak(t);
    // Read without any wait, so this relies on the warning being logged before Speak returns.
    auto warnings = testing::Warnings(*sink);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0]["msg"], "语音待播队列已满，丢弃最旧文案");
    EXPECT_EQ(warnings[0]["dropped"], 1);

    FinishAndExpect("三");
    FinishAndExpect("四");
    FinishAndExpect("五");
    recording->Finish();
    EXPECT_EQ(recording->Texts(), (std::vector<std::string>{"一", "三", "四", "五"}));
    // The settings of the moment give the options.
    EXPECT_EQ(recording->SpokenTexts()[0].options, (Options{2, 80, ""}));
    EXPECT_EQ(opens, 1);
}

TEST_F(SpeakerTest, SpeakNowCutsTheCurrentTextAndDropsTheWaitingOnes) {
    Start();
    speaker->Speak("一");
    ASSERT_TRUE(recording->WaitPlaying("一"));
    speaker->Speak("二");
    speaker->SpeakNow("急");
    ASSERT_TRUE(recording->WaitPlaying("急"));
    EXPECT_EQ(recording->Calls(), (std::vector<std::string>{"speak 一", "purge", "speak 急"}));
}

TEST_F(SpeakerTest, StopCutsTheCurrentTextAndEmptiesTheQueue) {
    Start();
    speaker->Speak("一");
    ASSERT_TRUE(recording->WaitPlaying("一"));
    speaker->Speak("二");
    speaker->Stop();
    // The two calls are "speak 一" and "purge". Waiting for both puts the cut before "三" is queued
    // and fixes the order compared below.
    ASSERT_TRUE(recording->WaitCalls(2));
    speaker->Speak("三");
    ASSERT_TRUE(recording->WaitPlaying("三"));
    EXPECT_EQ(recording->Calls(), (std::vector<std::string>{"speak 一", "purge", "speak 三"}));
}

TEST_F(SpeakerTest, CloseWhileSpeakingEndsTheWorkerAtOnce) {
    Start();
    speaker->Speak("一");
    ASSERT_TRUE(recording->WaitPlaying("一"));
    // Still waiting when Close is called, so its absence from the calls shows that closing drops
    // the queue.
    speaker->Speak("二");
    speaker->Close();
    // Close came back because the worker had ended, not by its time-out.
    EXPECT_EQ(recording->Calls(), (std::vector<std::string>{"speak 一", "purge", "purge", "close"}))
        << "cut off, silenced again at shutdown, closed";
    EXPECT_TRUE(testing::Warnings(*sink).empty()) << "no 语音播报关闭超时";

    speaker->Close();  // at once: the body runs once
    speaker->Speak("三");
    speaker->SpeakWith("四", {});
    speaker->Stop();
    EXPECT_EQ(speaker->Voices().error().Text(), "语音播报已关闭");
    auto a = speaker->Availability();
    EXPECT_FALSE(a.available);
    EXPECT_EQ(a.reason, "语音播报已关闭");
    EXPECT_EQ(recording->Calls().size(), 4u);
}

TEST_F(SpeakerTest, SwitchedOffOnlySpeakWithSpeaks) {
    Start();
    SetEnabled(false);
    speaker->Speak("一");
    speaker->SpeakNow("二");
    // Options unlike the fixture's 2 and 80, so a mix-up with the settings would show. It is also
    // handed over last: a held "一" or "二" would keep it from playing.
    speaker->SpeakWith("三", {-4, 30, "sit/yue"});
    ASSERT_TRUE(recording->WaitPlaying("三"));
    EXPECT_EQ(recording->Texts(), (std::vector<std::string>{"三"}));
    EXPECT_EQ(recording->SpokenTexts()[0].options, (Options{-4, 30, "sit/yue"}));
}

TEST_F(SpeakerTest, TextsAreCleanedBeforeTheyAreQueued) {
    Start();
    // Ends in the ideographic space and cleans to an empty text. Had that been queued, it would be
    // held as playing and "A B" would never start.
    speaker->Speak("\x01\t \r\n\xe3\x80\x80");  // nothing to say
    speaker->Speak("A\r\n\tB");
    ASSERT_TRUE(recording->WaitPlaying("A B"));
    EXPECT_EQ(recording->Texts(), (std::vector<std::string>{"A B"}));
}

TEST(SanitizeText, KeepsWhatCanBeSpoken) {
    std::string long600;
    std::string first500;
    // Each "款" takes three bytes in UTF-8, so the expected 500 characters are 1500 bytes: the
    // limit must count characters and not split one.
    for (int i = 0; i < 600; ++i) {
        long600 += "款";
        if (i < 500) first500 += "款";
    }
    // The case with the NUL passes its length, 6, because a plain literal would end at the NUL.
    // Its literal is split after \x7f since "c" is a hexadecimal digit and would join the escape.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"A\r\n\tB", "A B"},
        {"  收款成功，\xe3\x80\x80  99.9 元 \n", "收款成功， 99.9 元"},
        {std::string("a\0b\x7f" "c\x1b", 6), "abc"},
        {"\x01\x02 \t", ""},
        {"bad\xff\xfe utf8", "bad utf8"},
        {long600, first500},
        {"\xc2\xa0no-break\xe2\x80\x83space", "no-break space"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(SanitizeText(in), out) << in;
}

TEST_F(SpeakerTest, AFailedOpenIsFinalAndAvailabilitySaysWhy) {
    openError = Error::New("初始化语音引擎失败：没有声卡");
    Start();
    // Holds only because starting the speaker does not open the engine; the first request does.
    EXPECT_TRUE(speaker->Availability().available) << "before the engine was ever tried";
    speaker->Speak("一");
    ASSERT_TRUE(WaitOpens(1));
    // The answer comes once the worker is past its attempt; the voice list waits for it.
    auto voices = speaker->Voices();
    ASSERT_FALSE(voices);
    EXPECT_EQ(voices.error().Text(), "初始化语音引擎失败：没有声卡");
    auto a = speaker->Availability();
    EXPECT_FALSE(a.available);
    EXPECT_EQ(a.reason, "初始化语音引擎失败：没有声卡");
    speaker->Speak("二");
    // Waits for the worker to end, so a second attempt for "二" would already be counted below.
    speaker->Close();
    EXPECT_EQ(opens, 1) << "no second attempt";
    auto warnings = testing::Warnings(*sink);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0]["msg"], "语音播报后端不可用");
}

TEST_F(SpeakerTest, TheVoiceListIsAskedOnceAndTimesOutOnASilentEngine) {
    Recording::Settings r;
    r.voices = {{"sit/cmn-Latn-pinyin", "Chinese (Mandarin, latin as Pinyin)", "cmn-latn-pinyin", true}};
    r.holdVoices = true;
    Timing t;
    t.voicesTimeout = 200ms;
    // Passes a copy of r, which keeps r.voices for the comparisons below.
    Start(r, t);
    auto first = speaker->Voices();
    ASSERT_FALSE(first);
    EXPECT_TRUE(first.error().Is(ErrVoicesTimeout));
    EXPECT_EQ(first.error().Text(), "语音音色枚举超时");

    recording->ReleaseVoices();
    // The late answer went with its slot; the list it brought is kept, or
    // the next request asks again.
    auto second = speaker->Voices();
    ASSERT_TRUE(second) << second.error().Text();
    EXPECT_EQ(*second, r.voices);
    auto third = speaker->Voices();
    ASSERT_TRUE(third);
    EXPECT_EQ(*third, r.voices);
    // One or two, depending on whether the late answer was kept before the second request. The
    // count is therefore taken here and compared again after one more request, which must not add
    // to it.
    size_t asked = std::ranges::count(recording->Calls(), "voices");
    EXPECT_LE(asked, 2u);
    EXPECT_EQ(speaker->Voices().value(), r.voices);
    EXPECT_EQ(static_cast<size_t>(std::ranges::count(recording->Calls(), "voices")), asked) << "cached";
}

TEST_F(SpeakerTest, TheStopStepClosesTheSpeaker) {
    Start();
    std::vector<std::pair<std::string, std::function<void()>>> steps;
    Bind([&](std::string name, std::function<void()> step) { steps.emplace_back(std::move(name), std::move(step)); },
         speaker);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].first, "voice speaker");
    speaker->Speak("一");
    ASSERT_TRUE(recording->WaitPlaying("一"));
    // The step closes the speaker before it returns, so the checks below need no wait.
    steps[0].second();
    EXPECT_FALSE(speaker->Availability().available);
    EXPECT_EQ(recording->Calls().back(), "close");
}

}  // namespace
}  // namespace tellam::infra::speech
