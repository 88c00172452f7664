/*
 * Runs the engine backend over a fake engine and checks which calls reach it, in what order, and
 * which warnings come out. The fake and the test share one EngineLog: the test writes the voices
 * and failures into it, the fake records calls there and reads its answers from it, and the
 * warning function appends to it. Values the backend reads at construction, such as the current
 * voice, must be in the log before Open. The last two tests need no backend and check the voice
 * rules and the rate table directly.
 */
#include "platform/tts/engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tellam::platform::tts {
namespace {

// The engine's calls as they reach it, and the answers a test gives.
struct EngineLog {
    // Calls in the order they arrive. Asking for the current voice or whether sound is playing
    // leaves no entry, so those questions do not disturb the expected lists.
    std::vector<std::string> calls;
    std::vector<Voice> voices;
    std::string current;
    // A set error makes the matching call fail until the test clears it.
    std::optional<Error> listError, synthError, cancelError, voiceError;
    bool takesVoice = true;  // false: the engine keeps its voice whatever it is told
    std::vector<std::pair<std::string, nlohmann::ordered_json>> warnings;
};

// Records a call before it decides on failure, so failed calls show up in the log too.
class FakeEngine final : public Engine {
public:
    explicit FakeEngine(std::shared_ptr<EngineLog> log) : log_(std::move(log)) {}

    Result<std::vector<Voice>> ListVoices() override {
        log_->calls.push_back("list");
        if (log_->listError) return Fail(*log_->listError);
        return log_->voices;
    }
    Status SetVoice(const std::string& id) override {
        log_->calls.push_back("voice " + id);
        if (log_->voiceError) return Fail(*log_->voiceError);
        // With takesVoice false the call still succeeds and only the voice read back afterwards
        // tells the difference.
        if (log_->takesVoice) log_->current = id;
        return Ok();
    }
    std::string CurrentVoice() override { return log_->current; }
    Status SetRate(int wpm) override {
        log_->calls.push_back("rate " + std::to_string(wpm));
        return Ok();
    }
    Status SetVolume(int volume) override {
        log_->calls.push_back("volume " + std::to_string(volume));
        return Ok();
    }
    Status Synth(const std::string& text) override {
        log_->calls.push_back("synth " + text);
        if (log_->synthError) return Fail(*log_->synthError);
        return Ok();
    }
    Status Cancel() override {
        log_->calls.push_back("cancel");
        if (log_->cancelError) return Fail(*log_->cancelError);
        return Ok();
    }
    // Nothing ever plays here, so a wait for the end of speech would return at once.
    bool IsPlaying() override { return false; }
    void Terminate() override { log_->calls.push_back("terminate"); }

private:
    // Shared ownership lets the test read the log after the backend has destroyed the engine.
    std::shared_ptr<EngineLog> log_;
};

// `Chinese` starts false, as an engine delivers it; deciding it is the backend's task.
Voice V(std::string id, std::string name, std::string langs) { return {std::move(id), std::move(name), std::move(langs), false}; }

// espeak-ng's Chinese voices in its own order, with an English one first.
std::vector<Voice> EspeakLike() {
    // The preferred pinyin voice comes last, so taking the first Chinese entry without sorting
    // would choose Cantonese and fail the tests.
    return {V("gmw/en", "English (Great Britain)", "en-gb;en"), V("sit/yue", "Chinese (Cantonese)", "yue;zh-yue;zh"),
            V("sit/cmn", "Chinese (Mandarin, latin as English)", "cmn;zh-cmn;zh"),
            V("sit/cmn-Latn-pinyin", "Chinese (Mandarin, latin as Pinyin)", "cmn-latn-pinyin;zh-cmn;zh")};
}

class EngineBackendTest : public ::testing::Test {
protected:
    // The warning function looks up `log` through the fixture at the time of the warning, while
    // the fake keeps the log it was given.
    void Open() {
        backend = NewEngineBackend(std::make_unique<FakeEngine>(log), [this](std::string_view msg, const nlohmann::ordered_json& a) {
            log->warnings.emplace_back(std::string(msg), a);
        });
    }
    // Hands over the calls and leaves the list empty, so the next expectation sees only what came
    // after.
    std::vector<std::string> TakeCalls() { return std::exchange(log->calls, {}); }

    std::shared_ptr<EngineLog> log = std::make_shared<EngineLog>();
    std::unique_ptr<Backend> backend;
};

// One backend serves all the steps, and each step relies on the options the earlier ones left
// behind.
TEST_F(EngineBackendTest, OptionsGoToTheEngineOnTheFirstTextAndThenOnlyWhenTheyChange) {
    log->voices = EspeakLike();
    Open();
    // The options equal the backend's initial field values, so only the first-use flag makes them
    // go out. The order is voice, rate, volume, then text.
    ASSERT_TRUE(backend->Speak("一", {0, 100, ""}));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"list", "voice sit/cmn-Latn-pinyin", "rate 175", "volume 100", "synth 一"}))
        << "the initial values are sent too";
    EXPECT_EQ(backend->ActiveVoice(), "sit/cmn-Latn-pinyin");

    ASSERT_TRUE(backend->Speak("二", {0, 100, ""}));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"synth 二"}));

    // Out-of-range values are held to the setting's range before they are compared and sent.
    ASSERT_TRUE(backend->Speak("三", {15, -5, ""}));
    // 15 becomes 10 and then 450 words per minute, -5 becomes volume 0; the voice request is
    // unchanged, so nothing is listed.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"rate 450", "volume 0", "synth 三"}));
    // 10 and 0 are the clamped values of the step before, so the text goes out alone.
    ASSERT_TRUE(backend->Speak("四", {10, 0, ""}));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"synth 四"}));

    ASSERT_TRUE(backend->Speak("五", {10, 0, "sit/yue"}));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"list", "voice sit/yue", "synth 五"}));

    // All three options differ from the last ones here, which shows that the empty text stops them
    // before they are compared.
    ASSERT_TRUE(backend->Speak("", {-3, 40, "gmw/en"}));
    EXPECT_TRUE(TakeCalls().empty()) << "an empty text is no error and sends nothing";
    EXPECT_TRUE(log->warnings.empty());
}

TEST_F(EngineBackendTest, TheVoiceIsChosenByIdIgnoringCaseOrFallsBackToChinese) {
    struct Case {
        std::string name;
        std::vector<Voice> voices;
        std::string wanted;
        std::string set;  // empty: no voice is set
        std::vector<std::string> warnings;
    };
    const std::vector<Case> cases = {
        {"automatic: Mandarin as pinyin ahead of Cantonese", EspeakLike(), "", "sit/cmn-Latn-pinyin", {}},
        {"a configured id in other letter case", EspeakLike(), "SIT/CMN", "sit/cmn", {}},
        {"a configured id that is not installed", EspeakLike(), "sit/xx", "sit/cmn-Latn-pinyin",
         {"配置的语音音色不存在，回退中文音色"}},
        {"no Chinese voice at all", {V("gmw/en", "English", "en")}, "", "", {"未检测到中文语音音色，继续使用系统默认音色"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new log before Open. The old backend is closed when the new one
        // replaces it, and its terminate call lands in the old log.
        log = std::make_shared<EngineLog>();
        log->voices = c.voices;
        // An English starting voice makes a successful switch visible and is what must remain when
        // no Chinese voice exists.
        log->current = "gmw/en";
        Open();
        ASSERT_TRUE(backend->Speak("好", {0, 100, c.wanted}));
        std::vector<std::string> expected{"list"};
        if (!c.set.empty()) expected.push_back("voice " + c.set);
        auto calls = TakeCalls();
        // Only the start of the list is compared; the rate, volume and text calls that follow are
        // covered by the test above.
        EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<long>(expected.size())), expected);
        EXPECT_EQ(backend->ActiveVoice(), c.set.empty() ? "gmw/en" : c.set);
        std::vector<std::string> warned;
        for (const auto& [msg, attrs] : log->warnings) warned.push_back(msg);
        EXPECT_EQ(warned, c.warnings);
        if (!c.warnings.empty() && c.wanted == "sit/xx") {
            EXPECT_EQ(log->warnings[0].second["voice"], "sit/xx");
        }
    }
}

// Every step asks for a different voice, because a repeated request would not reach the voice code
// again and no warning could appear.
TEST_F(EngineBackendTest, VoiceFailuresAreWarningsAndTheTextIsStillSpoken) {
    log->voices = EspeakLike();
    log->current = "gmw/en";
    log->takesVoice = false;
    Open();
    // Default options ask for the automatic choice. The fake accepts the pinyin voice but stays on
    // "gmw/en", so the warning names both.
    ASSERT_TRUE(backend->Speak("一", {}));
    ASSERT_EQ(log->warnings.size(), 1u);
    EXPECT_EQ(log->warnings[0].first, "语音音色未按预期生效");
    EXPECT_EQ(log->warnings[0].second, (nlohmann::ordered_json{{"want", "sit/cmn-Latn-pinyin"}, {"got", "gmw/en"}}));

    log->warnings.clear();
    // A refused voice gives this one warning only: the backend stops before it reads the current
    // voice back.
    log->voiceError = Error::New("坏了");
    ASSERT_TRUE(backend->Speak("二", {0, 100, "sit/yue"}));
    ASSERT_EQ(log->warnings.size(), 1u);
    EXPECT_EQ(log->warnings[0].first, "设置语音音色失败");

    log->warnings.clear();
    // Without a list no voice can be chosen, so the voice stays as it is and the text still
    // follows.
    log->listError = Error::New("读不到");
    ASSERT_TRUE(backend->Speak("三", {0, 100, "sit/cmn"}));
    ASSERT_EQ(log->warnings.size(), 1u);
    EXPECT_EQ(log->warnings[0].first, "枚举语音音色失败，保持当前音色");
    EXPECT_EQ(log->calls.back(), "synth 三");
}

TEST_F(EngineBackendTest, EngineFailuresCarryTheirCause) {
    const Error cause = Error::New("引擎出错");
    // Listing fails as well, but inside Speak that is only a warning; the error returned is the
    // one from synthesis.
    log->synthError = log->cancelError = log->listError = cause;
    Open();
    auto spoken = backend->Speak("一", {});
    ASSERT_FALSE(spoken);
    EXPECT_EQ(spoken.error().Text(), "语音合成失败：引擎出错");
    // The added Chinese prefix changes the text, yet the original error can still be recognized
    // through the cause.
    EXPECT_TRUE(spoken.error().Is(cause));
    EXPECT_EQ(backend->Purge().error().Text(), "停止语音播报失败：引擎出错");
    EXPECT_EQ(backend->Voices().error().Text(), "获取语音音色列表失败：引擎出错");
    // Closing twice must end the engine only once.
    backend->Close();
    backend->Close();
    EXPECT_EQ(std::ranges::count(log->calls, "terminate"), 1);
}

TEST(Voices, TheChineseTestAndTheOrderOfChoice) {
    struct Case {
        Voice v;
        bool chinese;
    };
    // The language " cmn-tw " matches only after trimming. "zhx" and "zhuang" begin with the
    // letters zh but must not count as Chinese.
    const std::vector<Case> cases = {
        {V("sit/cmn", "x", "cmn;zh-cmn;zh"), true},
        {V("sit/yue", "Chinese (Cantonese)", "yue;zh-yue;zh"), true},
        {V("sit/hak", "Hakka Chinese", "hak"), true},  // by its name
        {V("TTS_MS_ZH-CN_HUIHUI", "Microsoft Huihui", ""), true},
        {V("a", "b", " cmn-tw "), true},
        {V("a", "b", "zh"), true},
        {V("gmw/en", "English", "en-gb;en"), false},
        {V("roa/zhx", "zhuang", "zhx"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsChineseVoice(c.v.ID, c.v.Name, c.v.Language), c.chinese) << c.v.ID;

    std::vector<Voice> voices = EspeakLike();
    voices.push_back(V("sit/hak", "Hakka Chinese", "hak"));
    // The order depends on this flag, so it is set for every voice before sorting.
    for (Voice& v : voices) v.Chinese = IsChineseVoice(v.ID, v.Name, v.Language);
    OrderForChoice(voices);
    std::vector<std::string> ids;
    for (const Voice& v : voices) ids.push_back(v.ID);
    // Hakka is Chinese by its name but has no Mandarin language, so it shares a group with
    // Cantonese and stays behind it as in the input.
    EXPECT_EQ(ids, (std::vector<std::string>{"sit/cmn-Latn-pinyin", "sit/cmn", "sit/yue", "sit/hak", "gmw/en"}));
}

// Covers both clamps: -15 and 15 are outside the setting's range, while 9 is inside it but its
// computed 470 is held to 450. At -7 the formula gives about 81, just above the lower limit.
TEST(Voices, RateMapsToWordsPerMinuteWithinTheEnginesRange) {
    const std::vector<std::pair<int, int>> cases = {{-15, 80}, {-10, 80}, {-7, 81}, {-1, 157}, {0, 175},
                                                    {1, 195}, {5, 303}, {9, 450}, {10, 450}, {15, 450}};
    for (auto [rate, wpm] : cases) EXPECT_EQ(WordsPerMinute(rate), wpm) << rate;
}

}  // namespace
}  // namespace tellam::platform::tts
