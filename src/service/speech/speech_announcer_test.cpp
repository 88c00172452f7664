/*
 * Checks the amount text on its own, then which sentences reach a fake speaker under different
 * switches. Each announcer case gets a fresh configuration that the announcer and the fake share,
 * because the event switches are read by the one and the master switch is left to the other.
 */
#include "service/speech/speech_announcer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "infra/config/keys.h"
#include "testing/fake_speaker.h"
#include "testing/temp_config.h"

namespace tellam::service {
namespace {

namespace keys = infra::config::keys;

TEST(SpeechYuan, ReadsFenAsYuanWithoutTrailingZeros) {
    // 5 needs the zero after the point, 1050 loses one trailing zero, and 10000 loses both and the
    // point. INT64_MIN has no positive int64_t counterpart.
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
        {"checkout", true, true, true, [](auto& a) { a.NotifyCheckout(CheckoutKind::Ordinary, 9990); },
         {"收款成功，99.9 元"}},
        {"count-card checkout, whatever its amount", true, true, true,
         [](auto& a) { a.NotifyCheckout(CheckoutKind::TimesCard, 9990); }, {"计次卡结账成功"}},
        {"nothing paid", true, true, true, [](auto& a) { a.NotifyCheckout(CheckoutKind::Ordinary, 0); },
         {"收款成功，0 元"}},
        {"checkouts off, recharges on", true, true, false,
         [](auto& a) {
             // One switch silences both kinds of checkout; the recharge after them has its own and
             // is the one sentence expected.
             a.NotifyCheckout(CheckoutKind::Ordinary, 9990);
             a.NotifyCheckout(CheckoutKind::TimesCard, 0);
             a.NotifyRecharge(20000);
         },
         {"充值成功，200 元"}},
        {"recharges off", true, false, true, [](auto& a) { a.NotifyRecharge(20000); }, {}},
        {"speech off", false, true, true,
         [](auto& a) {
             // Both event switches are on, so the announcer does call Speak; the silence comes
             // from the speaker side.
             a.NotifyRecharge(20000);
             a.NotifyCheckout(CheckoutKind::Ordinary, 100);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempConfig tc;
        tc.cfg->Set(keys::SpeechEnabled, c.enabled);
        tc.cfg->Set(keys::SpeechOnRecharge, c.onRecharge);
        tc.cfg->Set(keys::SpeechOnCheckout, c.onCheckout);
        auto speaker = std::make_shared<testing::FakeSpeaker>(tc.cfg);
        // The announcer is a temporary, but the speaker is shared and outlives it, so its record
        // can be read afterwards.
        c.act(SpeechAnnouncer(tc.cfg, speaker));
        EXPECT_EQ(speaker->spoken, c.spoken);
    }
    // Without its parts it does nothing, and fails nothing.
    SpeechAnnouncer(nullptr, nullptr).NotifyCheckout(CheckoutKind::Ordinary, 1);
}

}  // namespace
}  // namespace tellam::service
