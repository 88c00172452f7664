// The count card tools in the running program: a card opened at the desk is
// what an AI client reads through the connector, on the member, in the
// reminder lists and as its template.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tellam/seed_config.h"
#include "testing/free_port.h"
#include "testing/mcp_client.h"
#include "testing/program_process.h"
#include "testing/temp_dir.h"

namespace tellam::app {
namespace {

using nlohmann::json;

// Opens a count card at the desk through the bridge and then reads it with the connector's card
// tools, as an AI client would. The bridge calls must come first and in order, since the card
// needs a member and a template, and the member needs a level. The same card is then looked for on
// the member, in the low and expiring lists, and through its template. Last, the desk logs out and
// the same client loses its access.
TEST(ProgramConnectorCards, ACardOpenedAtTheDeskIsReadThroughTheConnector) {
    const int port = testing::FreeLoopbackPort();
    const std::string key = "tl_cardsTestKey0123456789abcdefghijklmnopqrstuvw";
    testing::BridgedProgram p;
    ASSERT_TRUE(p.StartServingConnector(port, key));
    p.Ok("Admin", "Login",
         json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
    p.Ok("MemberLevel", "Save",
         json::array({{{"levels", json::array({{{"name", "普通"}, {"discount", 10000}}})}}}));
    // Looked up through the list, because the id is needed to create the member.
    const json level = p.Ok("MemberLevel", "List")[0]["id"];
    const json member =
        p.Ok("Member", "Create",
             json::array({{{"nickname", "小王"}, {"phone", "13800001111"}, {"levelId", level}}}))["id"];
    const json tpl = p.Ok(
        "TimesCardTemplate", "Create",
        json::array({{{"name", "洗车卡"}, {"duration", "permanent"}, {"totalTimes", 2}, {"amount", 30000}}}));
    // The request's own terms give way to the template's.
    const json card = p.Ok("TimesCard", "Open",
                           json::array({{{"memberId", member},
                                         {"templateId", tpl["id"]},
                                         {"duration", "month"},
                                         {"totalTimes", 1},
                                         {"amount", 100}}}));

    testing::McpClient client(port, key);
    const json cards =
        client.CallTool("list_member_cards", {{"memberId", member}})["structuredContent"]["timesCards"];
    // The later checks index the first card, so the test stops here if there is not exactly one.
    ASSERT_EQ(cards.size(), 1u) << cards.dump();
    EXPECT_EQ(cards[0]["id"], card["id"]);
    EXPECT_EQ(cards[0]["name"], card["name"]);
    EXPECT_EQ(cards[0]["status"], "active");
    EXPECT_EQ(cards[0]["durationLabel"], "永久");
    EXPECT_TRUE(cards[0]["expireDate"].is_null());
    // The template's 2 and not the 1 in the request; likewise the label is permanent rather than a
    // month, and the amount 30000 rather than 100.
    EXPECT_EQ(cards[0]["remainingTimes"], 2);
    EXPECT_EQ(cards[0]["openAmountCents"], 30000);

    // Called without arguments, so the tool's own default limit must count a card with 2 uses left
    // as low.
    const json low = client.CallTool("list_low_remaining_times_cards")["structuredContent"];
    EXPECT_EQ(low["total"], 1);
    ASSERT_EQ(low["items"].size(), 1u) << low.dump();
    EXPECT_EQ(low["items"][0]["memberPhone"], "13800001111");
    // This list gives an empty string for a permanent card, where the member's card list gives
    // null.
    EXPECT_EQ(low["items"][0]["expireDate"], "");
    EXPECT_EQ(client.CallTool("list_expiring_cards")["structuredContent"]["total"], 0)
        << "a permanent card never expires";

    // The spaces around the kind must not matter.
    const json templates =
        client.CallTool("list_card_templates", {{"kind", " all "}})["structuredContent"]["timesCards"];
    ASSERT_EQ(templates.size(), 1u) << templates.dump();
    EXPECT_EQ(templates[0]["name"], "洗车卡");
    EXPECT_EQ(templates[0]["valid"], true);

    EXPECT_EQ(client.CallToolError("list_member_cards", {{"memberId", 999999}}),
              "会员不存在（可能已被删除）");
    p.Ok("Admin", "Logout");
    // The key and client are unchanged, so the refusal comes from the missing desk login.
    EXPECT_EQ(client.CallToolError("list_card_templates"), "请先登录禾岚会员管理系统后再使用 AI 连接器");
}

}  // namespace
}  // namespace tellam::app
