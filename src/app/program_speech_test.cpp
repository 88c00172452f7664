// Voice announcements of the real program without a display: the settings
// page's switches, the till's and the recharge window's calls, and what the
// headless run writes down in place of speaking ("spoken.txt").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/shell/testdata/test_support.h"
#include "tellam/seed_config.h"
#include "testing/program_process.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using platform::shell::testing::WaitFor;
using testing::BridgedProgram;

class ProgramSpeech : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(p_.Start());
        p_.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
        p_.Ok("MemberLevel", "Save", json::array({{{"levels", json::array({{{"name", "普通"}, {"discount", 10000}}})}}}));
        const json level = p_.Ok("MemberLevel", "List")[0]["id"];
        member_ = p_.Ok("Member", "Create",
                        json::array({{{"nickname", "小王"}, {"phone", "13800001111"}, {"levelId", level}}}))["id"];
        p_.Ok("ConsumeItem", "Create", json::array({{{"name", "洗车"}, {"normalPrice", 4000}}}));
        item_ = p_.Ok("ConsumeItem", "List", json::array({json::object()}))["list"][0]["id"];
    }

    void Switches(bool enabled, bool onRecharge, bool onCheckout) {
        p_.Ok("Speech", "SaveSpeechSettings",
              json::array({{{"enabled", enabled}, {"onRecharge", onRecharge}, {"onCheckout", onCheckout}}}));
    }
    // A walk-in sale of an amount without items, paid in cash.
    void CheckOut(int64_t fen) {
        p_.Ok("Bill", "Checkout",
              json::array({{{"memberId", 0}, {"totalAmount", fen}, {"cashPay", fen}, {"payChannel", "cash"}}}));
    }
    void Recharge(int64_t fen, int64_t giftFen = 0) {
        p_.Ok("Recharge", "Create",
              json::array({{{"memberId", member_}, {"rechargeAmt", fen}, {"giftAmt", giftFen}, {"payChannel", "cash"}}}));
    }
    void CardCheckOut() {
        const json card = p_.Ok("TimesCard", "Open",
                                json::array({{{"memberId", member_}, {"duration", "permanent"}, {"itemIds", json::array({item_})},
                                              {"totalTimes", 5}, {"amount", 10000}, {"payChannel", "cash"}}}));
        p_.Ok("Bill", "CheckoutWithTimesCard",
              json::array({{{"memberId", member_}, {"itemId", item_}, {"timesCardId", card["id"]}, {"useCount", 1}}}));
    }

    std::vector<std::string> Spoken() {
        std::vector<std::string> out;
        const std::string text = p_.Process().DataFile("spoken.txt");
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(text.substr(start, end - start));
        return out;
    }
    // Texts are written down as they begin to play, one after another.
    void ExpectSpoken(const std::vector<std::string>& texts) {
        EXPECT_TRUE(WaitFor([&] { return Spoken().size() >= texts.size(); })) << "spoken so far: " << Spoken().size();
        EXPECT_EQ(Spoken(), texts);
    }

    BridgedProgram p_;
    json member_;
    json item_;
};

TEST_F(ProgramSpeech, SwitchedOnTheTillAndTheRechargeAreAnnouncedAndEachTriggerHoldsItsOwn) {
    // Off by default: this sale is not announced, or it would stand first below.
    CheckOut(100);
    Switches(true, true, true);
    EXPECT_EQ(p_.Ok("Speech", "GetSpeechState"), (json{{"supported", true}, {"available", true}}));

    CheckOut(9990);
    Recharge(20000, 3000);  // the gift is not part of what is announced
    CardCheckOut();         // opening the card announces nothing; using it does
    ExpectSpoken({"收款成功，99.9 元", "充值成功，200 元", "计次卡结账成功"});

    Switches(true, true, false);
    CheckOut(9990);
    CardCheckOut();
    Recharge(20000);
    ExpectSpoken({"收款成功，99.9 元", "充值成功，200 元", "计次卡结账成功", "充值成功，200 元"});

    // Stopped while it speaks (every text plays for a while in a headless
    // run): the speaker's stop step ends the worker at once, not after its
    // time-out.
    EXPECT_EQ(p_.Terminate(), 0);
    for (const std::string& msg : p_.Process().LogMessages()) EXPECT_NE(msg, "语音播报关闭超时");
}

}  // namespace
}  // namespace tellam::app
