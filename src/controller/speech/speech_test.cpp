/*
 * Runs the speech controller on a temporary config, a session manager and a fake speaker, and
 * checks each call at its far ends: the error text, the stored switches, the speaker's count of
 * stops and the log. The guard is built on the session and on an account map, and LogIn fills
 * both, so a test picks its role by logging in first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "controller/speech/speech_controller.h"
#include "infra/config/keys.h"
#include "infra/session/session_manager.h"
#include "model/admin.h"
#include "testing/fake_speaker.h"
#include "testing/temp_config.h"

namespace tellam::controller {
namespace {

namespace keys = infra::config::keys;

class SpeechControllerTest : public ::testing::Test {
protected:
    // The account goes in before the session names it: the guard's lookup uses at(), which throws
    // for an id the map lacks.
    void LogIn(uint64_t id, std::string role) {
        accounts[id] = role;
        ASSERT_TRUE(sessions->Set({id, "u" + std::to_string(id), "", role, {}}));
    }

    // The order of these members matters, as each is built from those above it: the guard needs
    // the sessions, the speaker needs tc.cfg, and speech needs nearly all of them.
    testing::TempConfig tc;
    std::shared_ptr<infra::logger::MemorySink> sink = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<infra::logger::Logger> log = std::make_shared<infra::logger::Logger>(sink, infra::logger::Level::Debug);
    std::shared_ptr<infra::session::SessionManager> sessions = std::make_shared<infra::session::SessionManager>(log, "");
    std::map<uint64_t, std::string> accounts;
    std::shared_ptr<Guard> guard = std::make_shared<Guard>(sessions, [this](uint64_t id) -> Result<model::Admin> {
        model::Admin a;
        a.ID = id;
        a.Role = model::Role(accounts.at(id));
        a.Status = model::AdminStatus(model::AdminStatus::kActive);
        return a;
    });
    std::shared_ptr<testing::FakeSpeaker> speaker = std::make_shared<testing::FakeSpeaker>(tc.cfg);
    SpeechController speech{service::NewSpeechSettingsService(tc.cfg, log, speaker), guard};
};

TEST_F(SpeechControllerTest, ReadingNeedsALoginAndSavingAManager) {
    EXPECT_EQ(speech.GetSpeechSettings().error().Text(), "未登录");
    EXPECT_EQ(speech.GetSpeechState().error().Text(), "未登录");
    EXPECT_EQ(speech.SaveSpeechSettings({true, true, true}).error().Text(), "未登录");
    LogIn(5, "cashier");
    EXPECT_EQ(speech.GetSpeechSettings().value(), (SpeechSettings{false, true, true})) << "the defaults";
    EXPECT_EQ(speech.SaveSpeechSettings({true, true, true}).error().Text(), "仅店长可使用该功能");
    // A refused save leaves no trace: the switch still has its default and the speaker was not
    // stopped.
    EXPECT_FALSE(tc.cfg->Get(keys::SpeechEnabled));
    EXPECT_EQ(speaker->stops, 0);
}

TEST_F(SpeechControllerTest, ASavedChangeIsWrittenAndSilencesTheSpeaker) {
    LogIn(2, "manager");
    ASSERT_TRUE(speech.SaveSpeechSettings({true, false, true}));
    EXPECT_EQ(speaker->stops, 1);
    EXPECT_EQ(speech.GetSpeechSettings().value(), (SpeechSettings{true, false, true}));
    // Read through a reopened config, so the check rests on what was written rather than on values
    // held in memory.
    auto next = tc.Reopened();
    EXPECT_TRUE(next->Get(keys::SpeechEnabled));
    EXPECT_FALSE(next->Get(keys::SpeechOnRecharge));

    // A failed write: the values hold for this run, nothing is cut off.
    tc.FailWrites();
    auto failed = speech.SaveSpeechSettings({false, true, false});
    ASSERT_FALSE(failed);
    // Still the one stop of the first save; the failed one added none.
    EXPECT_EQ(speaker->stops, 1);
    EXPECT_EQ(speech.GetSpeechSettings().value(), (SpeechSettings{false, true, false}));
    EXPECT_TRUE(tc.Reopened()->Get(keys::SpeechEnabled));
}

TEST_F(SpeechControllerTest, TheStateSaysWhetherThisMachineCanSpeak) {
    LogIn(1, "manager");
    EXPECT_EQ(speech.GetSpeechState().value(), (SpeechState{true, true}));
    // The reason is not part of the answer, which has just two flags; it is looked for in the
    // debug log below.
    speaker->availability = {false, "初始化语音引擎失败：没有声卡"};
    EXPECT_EQ(speech.GetSpeechState().value(), (SpeechState{true, false}));
    bool logged = false;
    for (auto& r : sink->Records())
        if (r["msg"] == "语音播报当前不可用" && r["level"] == "DEBUG") logged = r["reason"] == "初始化语音引擎失败：没有声卡";
    EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace tellam::controller
