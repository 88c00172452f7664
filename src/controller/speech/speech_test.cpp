#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "controller/speech/speech_announcer.h"
#include "controller/speech/speech_controller.h"
#include "infra/config/keys.h"
#include "infra/session/session_manager.h"
#include "model/admin.h"
#include "testing/temp_config.h"

namespace tellam::controller {
namespace {

namespace keys = infra::config::keys;

// Records what reaches the speaker; speaks only while switched on, as the real one does.
class FakeSpeaker final : public infra::speech::Speaker {
public:
    explicit FakeSpeaker(std::shared_ptr<infra::config::Config> cfg) : cfg_(std::move(cfg)) {}

    std::string ActiveVoice() const override { return ""; }
    infra::speech::SpeechAvailability Availability() const override { return availability; }
    void Close() override {}
    void Speak(std::string_view text) override {
        if (cfg_->Get(keys::SpeechEnabled)) spoken.emplace_back(text);
    }
    void SpeakNow(std::string_view text) override { Speak(text); }
    void SpeakWith(std::string_view text, infra::speech::Options) override { spoken.emplace_back(text); }
    void Stop() override { ++stops; }
    bool Supported() const override { return true; }
    Result<std::vector<infra::speech::Voice>> Voices() override { return std::vector<infra::speech::Voice>{}; }

    std::vector<std::string> spoken;
    int stops = 0;
    infra::speech::SpeechAvailability availability;

private:
    std::shared_ptr<infra::config::Config> cfg_;
};

TEST(SpeechYuan, ReadsFenAsYuanWithoutTrailingZeros) {
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {12345, "123.45"}, {10000, "100"}, {1050, "10.5"}, {9990, "99.9"}, {5, "0.05"},
        {0, "0"},          {20000, "200"}, {-150, "-1.5"}, {INT64_MIN, "-92233720368547758.08"},
    };
    for (auto [fen, text] : cases) EXPECT_EQ(SpeechYuan(fen), text) << fen;
}

TEST(SpeechAnnouncer, AnnouncesWhatItsSwitchesAllow) {
    struct Case {
        std::string name;
        bool enabled, onRecharge, onCheckout;
        std::function<void(const SpeechAnnouncer&)> act;
        std::vector<std::string> spoken;
    };
    const std::vector<Case> cases = {
        {"recharge", true, true, true, [](auto& a) { a.NotifyRecharge(20000); }, {"充值成功，200 元"}},
        {"checkout", true, true, true, [](auto& a) { a.NotifyCheckout(service::CheckoutKind::Ordinary, 9990); }, {"收款成功，99.9 元"}},
        {"count-card checkout, whatever its amount", true, true, true,
         [](auto& a) { a.NotifyCheckout(service::CheckoutKind::TimesCard, 9990); }, {"计次卡结账成功"}},
        {"nothing paid", true, true, true, [](auto& a) { a.NotifyCheckout(service::CheckoutKind::Ordinary, 0); }, {"收款成功，0 元"}},
        {"checkouts off, recharges on", true, true, false,
         [](auto& a) {
             a.NotifyCheckout(service::CheckoutKind::Ordinary, 9990);
             a.NotifyCheckout(service::CheckoutKind::TimesCard, 0);
             a.NotifyRecharge(20000);
         },
         {"充值成功，200 元"}},
        {"recharges off", true, false, true, [](auto& a) { a.NotifyRecharge(20000); }, {}},
        {"speech off", false, true, true,
         [](auto& a) {
             a.NotifyRecharge(20000);
             a.NotifyCheckout(service::CheckoutKind::Ordinary, 100);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempConfig tc;
        tc.cfg->Set(keys::SpeechEnabled, c.enabled);
        tc.cfg->Set(keys::SpeechOnRecharge, c.onRecharge);
        tc.cfg->Set(keys::SpeechOnCheckout, c.onCheckout);
        auto speaker = std::make_shared<FakeSpeaker>(tc.cfg);
        c.act(SpeechAnnouncer(tc.cfg, speaker));
        EXPECT_EQ(speaker->spoken, c.spoken);
    }
    // Without its parts it does nothing, and fails nothing.
    SpeechAnnouncer(nullptr, nullptr).NotifyCheckout(service::CheckoutKind::Ordinary, 1);
}

class SpeechControllerTest : public ::testing::Test {
protected:
    void LogIn(uint64_t id, std::string role) {
        accounts[id] = role;
        ASSERT_TRUE(sessions->Set({id, "u" + std::to_string(id), "", role, {}}));
    }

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
    std::shared_ptr<FakeSpeaker> speaker = std::make_shared<FakeSpeaker>(tc.cfg);
    SpeechController speech{tc.cfg, guard, log, speaker};
};

TEST_F(SpeechControllerTest, ReadingNeedsALoginAndSavingAManager) {
    EXPECT_EQ(speech.GetSpeechSettings().error().Text(), "未登录");
    EXPECT_EQ(speech.GetSpeechState().error().Text(), "未登录");
    EXPECT_EQ(speech.SaveSpeechSettings({true, true, true}).error().Text(), "未登录");
    LogIn(5, "cashier");
    EXPECT_EQ(speech.GetSpeechSettings().value(), (SpeechSettings{false, true, true})) << "the defaults";
    EXPECT_EQ(speech.SaveSpeechSettings({true, true, true}).error().Text(), "仅店长可使用该功能");
    EXPECT_FALSE(tc.cfg->Get(keys::SpeechEnabled));
    EXPECT_EQ(speaker->stops, 0);
}

TEST_F(SpeechControllerTest, ASavedChangeIsWrittenAndSilencesTheSpeaker) {
    LogIn(2, "manager");
    ASSERT_TRUE(speech.SaveSpeechSettings({true, false, true}));
    EXPECT_EQ(speaker->stops, 1);
    EXPECT_EQ(speech.GetSpeechSettings().value(), (SpeechSettings{true, false, true}));
    auto next = tc.Reopened();
    EXPECT_TRUE(next->Get(keys::SpeechEnabled));
    EXPECT_FALSE(next->Get(keys::SpeechOnRecharge));

    // A failed write: the values hold for this run, nothing is cut off.
    tc.FailWrites();
    auto failed = speech.SaveSpeechSettings({false, true, false});
    ASSERT_FALSE(failed);
    EXPECT_EQ(speaker->stops, 1);
    EXPECT_EQ(speech.GetSpeechSettings().value(), (SpeechSettings{false, true, false}));
    EXPECT_TRUE(tc.Reopened()->Get(keys::SpeechEnabled));
}

TEST_F(SpeechControllerTest, TheStateSaysWhetherThisMachineCanSpeak) {
    LogIn(1, "manager");
    EXPECT_EQ(speech.GetSpeechState().value(), (SpeechState{true, true}));
    speaker->availability = {false, "初始化语音引擎失败：没有声卡"};
    EXPECT_EQ(speech.GetSpeechState().value(), (SpeechState{true, false}));
    bool logged = false;
    for (auto& r : sink->Records())
        if (r["msg"] == "语音播报当前不可用" && r["level"] == "DEBUG") logged = r["reason"] == "初始化语音引擎失败：没有声卡";
    EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace tellam::controller
