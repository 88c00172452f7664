// Page messages the real program must refuse without falling over: nesting
// too deep to handle and texts with an embedded U+0000.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tellam/seed_config.h"
#include "testing/program_process.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using testing::BridgedProgram;

// Posts `body` as it is: a message this deep cannot be built as a JSON value
// here without the same recursion the program must avoid.
httplib::Result PostRaw(BridgedProgram& p, const std::string& route, const std::string& body) {
    std::ifstream in(p.Process().DataDir() / "bridge.json");
    auto info = json::parse(in, nullptr, /*allow_exceptions=*/false);
    httplib::Client client(info.value("url", ""));
    client.set_read_timeout(30, 0);
    return client.Post(route, {{"Authorization", "Bearer " + info.value("token", "")}}, body, "application/json");
}

TEST(ProgramPageLimits, DeeplyNestedMessagesAreAnsweredWithAnErrorAndTheProgramGoesOn) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    const std::string open(70'000, '['), close(70'000, ']');
    const std::pair<std::string, std::string> messages[] = {
        {"/bridge/call", R"({"service":"Distribution","method":"Get","args":[)" + open + close + "]}"},
        {"/bridge/emit", R"({"name":"store-changed","data":)" + open + close + "}"},
    };
    for (const auto& [route, body] : messages) {
        SCOPED_TRACE(route);
        auto r = PostRaw(p, route, body);
        ASSERT_TRUE(r) << httplib::to_string(r.error());
        auto answer = json::parse(r->body, nullptr, false);
        EXPECT_EQ(answer["error"]["kind"], "TypeError") << r->body;
        EXPECT_EQ(answer["error"]["message"], "消息嵌套层数过多") << r->body;
        EXPECT_TRUE(p.Process().Running());
    }
    EXPECT_TRUE(p.Ok("Distribution", "Get").is_object());
    EXPECT_EQ(p.Terminate(), 0);
}

TEST(ProgramPageLimits, ATextWithAnEmbeddedNulIsRefusedBeforeItIsStored) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    p.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
    const std::string name("本店\0后半", 13);
    auto refused = p.Err("Store", "UpdateStore", json::array({{{"name", name}}}));
    EXPECT_EQ(refused["kind"], "TypeError");
    EXPECT_NE(refused["message"].get<std::string>().find("参数不能包含空字符"), std::string::npos) << refused.dump();
    EXPECT_NE(p.Ok("Store", "GetStore")["name"], name);
    EXPECT_EQ(p.Terminate(), 0);
}

}  // namespace
}  // namespace tellam::app
