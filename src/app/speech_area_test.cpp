/*
 * Runs the program's container inside the test process, with a headless shell and a recording
 * speech engine, to check how announcements get from the services to the voice. Settings go
 * through the shell's Speech calls as a page would send them, while the announcer and the speaker
 * are taken straight from the container's speech area. The test and the engine share one
 * recording: a text is held as playing until Finish is called, which lets a test look at the queue
 * or stop the program in mid-sentence. Build has to come before any call or area is used.
 */
#include "app/wire_speech.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "app/container.h"
#include "infra/speech/speaker.h"
#include "platform/shell/headless/headless_backend.h"
#include "platform/tts/recording_backend.h"
#include "service/bill/bill_records.h"
#include "service/speech/speech_announcer.h"
#include "tellam/seed_config.h"
#include "testing/temp_dir.h"

namespace tellam::app {
namespace {

namespace shell = platform::shell;
namespace tts = platform::tts;

// The program's wiring with a recording in place of the engine; every text
// plays until the test finishes it.
class SpeechAreaTest : public ::testing::Test {
protected:
    SpeechAreaTest() {
        tts::Recording::Settings r;
        r.hold = true;
        recording = std::make_shared<tts::Recording>(r);
        Options o;
        o.backend = []() -> Result<std::unique_ptr<shell::Backend>> {
            return std::unique_ptr<shell::Backend>(std::make_unique<shell::headless::HeadlessBackend>());
        };
        // A folder of the test's own, apart from that of any instance running on the machine.
        o.instanceDir = runtime_.path();
        o.handleSignals = false;
        o.speechBackend = [this](tts::WarnFn warn) { return tts::NewRecordingBackend(recording, std::move(warn)); };
        c = std::make_unique<Container>(std::move(o));
    }

    // A failed call is recorded as a test failure and gives null, so the test goes on to its next
    // check.
    nlohmann::json Call(std::string_view method, nlohmann::json args = nlohmann::json::array()) {
        auto r = c->App()->Shell().Call("Speech", method, std::move(args));
        if (!r) {
            ADD_FAILURE() << method << ": " << r.error().message;
            return nullptr;
        }
        return *r;
    }
    void LogIn() {
        auto r = c->App()->Shell().Call(
            "Admin", "Login",
            nlohmann::json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
        ASSERT_TRUE(r) << r.error().message;
    }

    // Both folders are declared before the container and so outlive it.
    testing::ScopedDataDir data_;
    testing::TempDir runtime_;
    std::shared_ptr<tts::Recording> recording;
    std::unique_ptr<Container> c;
};

TEST_F(SpeechAreaTest, SwitchedOnInTheSettingsTheAnnouncementsAreSpoken) {
    ASSERT_TRUE(c->Build());
    LogIn();
    EXPECT_EQ(Call("GetSpeechSettings"), (nlohmann::json{{"enabled", false}, {"onRecharge", true}, {"onCheckout", true}}));
    EXPECT_EQ(Call("GetSpeechState"), (nlohmann::json{{"supported", true}, {"available", true}}));
    Call("SaveSpeechSettings", nlohmann::json::array({{{"enabled", true}, {"onRecharge", true}, {"onCheckout", true}}}));

    // The same announcer is used before and after the settings change below, so a saved switch
    // must take effect without a new one.
    auto announcer = c->Area<SpeechArea>().Announcer().value();
    // Amounts are in hundredths of a yuan, and needless zeros are dropped when spoken: 9990
    // becomes 99.9 and 20000 becomes 200.
    announcer->NotifyCheckout(service::CheckoutKind::Ordinary, 9990);
    announcer->NotifyRecharge(20000);
    ASSERT_TRUE(recording->WaitPlaying("收款成功，99.9 元"));
    // The recharge text waits in the queue until the checkout text is finished.
    recording->Finish();
    ASSERT_TRUE(recording->WaitPlaying("充值成功，200 元"));
    recording->Finish();

    Call("SaveSpeechSettings", nlohmann::json::array({{{"enabled", true}, {"onRecharge", true}, {"onCheckout", false}}}));
    announcer->NotifyCheckout(service::CheckoutKind::Ordinary, 9990);
    announcer->NotifyRecharge(20000);
    // With checkouts switched off, the recharge is the next text to play. A checkout text would
    // have come first and been a fourth entry in the list below.
    ASSERT_TRUE(recording->WaitPlaying("充值成功，200 元"));
    recording->Finish();
    EXPECT_EQ(recording->Texts(),
              (std::vector<std::string>{"收款成功，99.9 元", "充值成功，200 元", "充值成功，200 元"}));
    c->Stop();
}

TEST_F(SpeechAreaTest, TheVoiceSpeakerStopsLastAndQuicklyWhileItSpeaks) {
    ASSERT_TRUE(c->Build());
    auto speaker = c->Area<SpeechArea>().Speaker().value();
    speaker->SpeakWith("正在播报的一句话", {});
    // The stop must hit a text that is playing. It is never finished, so stopping has to break it
    // off.
    ASSERT_TRUE(recording->WaitPlaying("正在播报的一句话"));

    c->Stop();
    // The last stop step; only the database's closing comes after the steps.
    auto trace = c->TraceEntries();
    // Guards the index below: with fewer than two entries the unsigned subtraction would wrap
    // around.
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[trace.size() - 2], "stop voice speaker");
    EXPECT_EQ(trace.back(), "stop database");
    // The stop step came back because the worker had ended, not after its
    // 2.5 s time-out.
    EXPECT_EQ(recording->Calls().back(), "close");
    std::ifstream log(data_.data_dir() / "logs" / "app.log");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_EQ(text.find("语音播报关闭超时"), std::string::npos);
    // The speaker can still be asked after the stop and then reports itself unavailable.
    EXPECT_FALSE(speaker->Availability().available);
}

}  // namespace
}  // namespace tellam::app
