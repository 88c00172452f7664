// A checkout's message through the real program without a display: the
// member's WeChat ID reaches the clipboard first and the message from the
// shop's template after the pause, and copying the bill's message again
// gives the same text.
#include <gtest/gtest.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "tellam/seed_config.h"
#include "testing/program_process.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using testing::BridgedProgram;

struct Copied {
    std::string text;
    int64_t atMs = 0;
};

class ProgramReceipts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(p_.Start());
        p_.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
    }

    // Every text the program put on the clipboard, in order, with when.
    std::vector<Copied> Clipboard() {
        httplib::Client client(p_.Url());
        auto r = client.Get("/bridge/test/clipboard", {{"Authorization", "Bearer " + p_.Token()}});
        std::vector<Copied> out;
        if (!r || r->status != 200) {
            ADD_FAILURE() << "clipboard aid: " << (r ? std::to_string(r->status) : httplib::to_string(r.error()));
            return out;
        }
        const json answer = json::parse(r->body);
        for (const auto& t : answer["texts"]) out.push_back({t["text"], t["atMs"]});
        return out;
    }

    BridgedProgram p_;
};

TEST_F(ProgramReceipts, CheckoutCopiesTheWechatIdThenTheTemplatedMessage) {
    // Braces that are no placeholder of a checkout stay as they are.
    p_.Ok("Settings", "SaveTemplateSettings",
          json::array({{{"checkout", "{会员}消费{金额}元（{收款方式}）单号{单号}{剩余次数}"},
                        {"timesCardCheckout", ""},
                        {"recharge", ""}}}));
    p_.Ok("ConsumeItem", "Create", json::array({{{"name", "洗车"}, {"normalPrice", 4000}}}));
    const json item = p_.Ok("ConsumeItem", "List", json::array({json::object()}))["list"][0]["id"];
    const json level = p_.Ok("MemberLevel", "List")[0]["id"];
    const json member = p_.Ok("Member", "Create",
                              json::array({{{"nickname", "小王"},
                                            {"phone", "13800001234"},
                                            {"wechatId", "  wx_xiaowang "},
                                            {"levelId", level}}}));
    ASSERT_TRUE(member.is_object());

    const json sale = {{"memberId", member["id"]},
                       {"items", json::array({{{"itemId", item}, {"quantity", 1}}})},
                       {"cashPay", 4000},
                       {"payChannel", "wechat"}};
    const json bill = p_.Ok("Bill", "Checkout", json::array({sale}));
    ASSERT_TRUE(bill.is_object());
    const std::string want = "小王消费40.00元（微信支付）单号" + std::to_string(bill["id"].get<uint64_t>()) + "{剩余次数}";

    const std::vector<Copied> afterSale = Clipboard();
    ASSERT_EQ(afterSale.size(), 2u);
    EXPECT_EQ(afterSale[0].text, "wx_xiaowang");
    EXPECT_EQ(afterSale[1].text, want);
    EXPECT_GE(afterSale[1].atMs - afterSale[0].atMs, 300) << "the message follows the ID after the pause";

    EXPECT_EQ(p_.Ok("Bill", "CopyMessage", json::array({bill["id"]})), want);
    const std::vector<Copied> copied = Clipboard();
    ASSERT_EQ(copied.size(), 4u);
    EXPECT_EQ(copied[2].text, "wx_xiaowang");
    EXPECT_EQ(copied[3].text, want);
}

}  // namespace
}  // namespace tellam::app
