// Count cards through the real program without a display, as the card
// pages, the row menu's window and the message centre's button call them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/shell/testdata/test_support.h"
#include "tellam/seed_config.h"
#include "testing/program_process.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using platform::shell::testing::WaitFor;
using testing::BridgedProgram;

TEST(ProgramTimesCard, ACardOpenedFromATemplateIsNamedAfterItPaidOnceAndVoidedOnce) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    p.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
    p.Ok("MemberLevel", "Save", json::array({{{"levels", json::array({{{"name", "普通"}, {"discount", 10000}}})}}}));
    const json level = p.Ok("MemberLevel", "List")[0]["id"];
    const json member =
        p.Ok("Member", "Create", json::array({{{"nickname", "小王"}, {"phone", "13800001111"}, {"levelId", level}}}))["id"];
    const json tpl = p.Ok("TimesCardTemplate", "Create",
                          json::array({{{"name", "洗车卡"}, {"duration", "permanent"}, {"totalTimes", 5}, {"amount", 30000}}}))["id"];

    // The request contradicts the template on purpose: one month, 1 time and 100 against
    // permanent, 5 times and 30000. The template's terms must win, so the card below has 5 times,
    // costs 30000 and has no expiry date.
    const json card = p.Ok("TimesCard", "Open",
                           json::array({{{"memberId", member}, {"templateId", tpl}, {"duration", "month"},
                                         {"totalTimes", 1}, {"amount", 100}, {"payChannel", "wechat"}}}));
    // The card's name ends in its own id, known only from the answer, so the expected text is put
    // together here.
    const std::string id = std::to_string(card["id"].get<uint64_t>());
    EXPECT_EQ(card["name"], "洗车卡 #" + id);
    EXPECT_EQ(card["totalTimes"], 5);
    EXPECT_EQ(card["openAmount"], 30000);
    EXPECT_TRUE(card["expireDate"].is_null());

    // The ledger has the payment: no balance moved, the card's description on it.
    const json trades = p.Ok("Trade", "List", json::array({json::object()}));
    // No recharge was made for this member, so the card's payment is the only trade. The money
    // shows as a cash delta, with the balance the same before and after.
    ASSERT_EQ(trades["total"], 1);
    EXPECT_EQ(trades["list"][0]["type"], "times_card_open");
    EXPECT_EQ(trades["list"][0]["preBalance"], trades["list"][0]["postBalance"]);
    EXPECT_EQ(trades["list"][0]["cashDelta"], 30000);

    const json listed = p.Ok("TimesCard", "List", json::array({{{"memberId", member}}}));
    EXPECT_EQ(listed["total"], 1);
    EXPECT_EQ(listed["list"][0]["member"]["nickname"], "小王");

    // What the message centre's "查看计次卡" calls: the card's own window.
    p.Ok("TimesCard", "OpenDetailWindow", json::array({card["id"]}));
    const json want = json::array({{{"title", "计次卡详情 · #" + id}}});
    // Kept outside the lambda so that a failed wait can print the last list of windows.
    json open;
    // The window may show up some time after the call returns, so the list is asked again for up
    // to ten seconds.
    EXPECT_TRUE(WaitFor(
        [&] {
            open = p.Ok("Window", "ListOpenWindows");
            for (const auto& w : open)
                if (w.value("title", "") == want[0]["title"]) return true;
            return false;
        },
        std::chrono::seconds(10)))
        << open.dump();

    p.Ok("TimesCard", "Void", json::array({{{"id", card["id"]}, {"remark", "开错了"}}}));
    // A voided card is answered like one that doesn't exist, both for a second void and for its
    // detail window.
    EXPECT_EQ(p.Err("TimesCard", "Void", json::array({{{"id", card["id"]}}}))["message"], "计次卡不存在或已作废");
    EXPECT_EQ(p.Err("TimesCard", "OpenDetailWindow", json::array({card["id"]}))["message"], "计次卡不存在或已作废");
    // The refused second void carried no remark, and the first one's remark is still there.
    EXPECT_EQ(p.Ok("TimesCard", "List", json::array({{{"status", "voided"}}}))["list"][0]["voidRemark"], "开错了");
    EXPECT_EQ(p.Terminate(), 0);
}

}  // namespace
}  // namespace tellam::app
