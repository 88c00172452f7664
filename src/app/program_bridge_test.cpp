// The real program, started without a display, driven through its window
// shell's bridge as the pages drive it: logins and rights, a login that
// outlives a restart, the settings groups with "config.yaml", and a second
// launch handing over to the running program.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include "platform/shell/testdata/test_support.h"
#include "tellam/seed_config.h"
#include "testing/program_process.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using platform::shell::testing::WaitFor;
using testing::BridgedProgram;

json FieldErrors(const json& error) { return error.is_object() ? error["cause"]["errors"] : json(); }

TEST(ProgramBridge, LoginsRightsAndALoginThatOutlivesARestart) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());

    // An answer's keys reach the page in the order its record declares them.
    // (firstLaunch, username, storeName; sorted, storeName would come second).
    const std::string boot = p.CallText("Admin", "GetLoginBootstrap");
    EXPECT_LT(boot.find(R"({"result":{"firstLaunch":)"), boot.find(R"("username":)")) << boot;
    EXPECT_LT(boot.find(R"("username":)"), boot.find(R"("storeName":)")) << boot;

    // The About page asks before anybody logs in.
    auto about = p.Ok("Distribution", "Get");
    EXPECT_TRUE(about["bound"].is_boolean()) << about.dump();
    EXPECT_FALSE(about.contains("code")) << "the reseller code stays in the program";

    auto tooShort = p.Err("Admin", "Login", json::array({{{"username", "ab"}, {"password", "secret1"}}}));
    EXPECT_EQ(tooShort["kind"], "RuntimeError");
    EXPECT_EQ(FieldErrors(tooShort), json::array({{{"field", "username"}, {"message", "用户名长度必须至少为3个字符"}}}));

    auto founder = p.LogIn("admin", build::kInitialAdminPassword);
    EXPECT_EQ(founder["id"], 1);
    EXPECT_EQ(founder["mustChangePassword"], true);

    p.Ok("Admin", "Create", json::array({{{"username", "cashier1"}, {"password", "secret1"}, {"role", "cashier"}}}));
    auto listed = p.Ok("Admin", "List", json::array({{{"keyword", "cashier1"}}}));
    ASSERT_EQ(listed["total"], 1);
    const uint64_t cashier = listed["list"][0]["id"];

    auto login = p.LogIn("cashier1", "secret1");
    EXPECT_EQ(login["role"], "cashier");
    EXPECT_EQ(login["mustChangePassword"], false);
    for (const char* method : {"List", "Create"})
        EXPECT_EQ(p.Err("Admin", method, json::array({json::object()}))["message"], "仅店长可使用该功能") << method;
    EXPECT_EQ(p.Err("Settings", "OpenWindow", json::array({""}))["message"], "仅店长可使用该功能");
    const std::string cashierSession = p.Process().DataFile("session.json");
    ASSERT_FALSE(cashierSession.empty());

    // The login is restored at the next start.
    ASSERT_EQ(p.Terminate(), 0);
    ASSERT_TRUE(p.Start());
    EXPECT_EQ(p.Ok("Admin", "GetInfo")["username"], "cashier1");

    // Meanwhile the account is switched off: the same session file no longer logs anybody in.
    p.LogIn("admin", build::kInitialAdminPassword);
    p.Ok("Admin", "UpdateStatus", json::array({{{"adminId", cashier}, {"status", "inactive"}}}));
    ASSERT_EQ(p.Terminate(), 0);
    {
        std::ofstream out(p.Process().DataDir() / "session.json", std::ios::binary | std::ios::trunc);
        out << cashierSession;
    }
    ASSERT_TRUE(p.Start());
    EXPECT_EQ(p.Err("Admin", "GetInfo")["message"], "未登录");
    EXPECT_FALSE(std::filesystem::exists(p.Process().DataDir() / "session.json"));
    EXPECT_EQ(p.Ok("Admin", "GetLoginBootstrap")["firstLaunch"], true);
    EXPECT_EQ(p.Terminate(), 0);
}

// Whether every key of `expected` is in `actual` with that value; an
// expected list's elements each match some element of the actual list.
bool Contains(const json& actual, const json& expected) {
    if (expected.is_object()) {
        if (!actual.is_object()) return false;
        for (const auto& [k, v] : expected.items())
            if (!actual.contains(k) || !Contains(actual[k], v)) return false;
        return true;
    }
    if (expected.is_array()) {
        if (!actual.is_array()) return false;
        for (const auto& e : expected) {
            bool found = false;
            for (const auto& a : actual) found = found || Contains(a, e);
            if (!found) return false;
        }
        return true;
    }
    return actual == expected;
}

// The value at a dotted path of "config.yaml", as its text; "" when absent.
std::string YamlValue(const std::string& text, const std::string& path) {
    YAML::Node node = YAML::Load(text);
    size_t from = 0;
    while (node) {
        size_t dot = path.find('.', from);
        node.reset(node[path.substr(from, dot - from)]);
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    return node && node.IsScalar() ? node.as<std::string>() : "";
}

TEST(ProgramBridge, EverySettingsGroupIsWrittenToTheFileAndReadsBack) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    p.LogIn("admin", build::kInitialAdminPassword);

    struct Group {
        std::string name;  // Save<name> and Get<name>
        json request;
        json readBack;  // what Get<name> holds afterwards
        std::vector<std::pair<std::string, std::string>> file;  // "config.yaml" keys, lower case
    };
    const std::vector<Group> groups = {
        {"StartupSettings", {{"autostart", true}, {"minimizeToTray", true}}, {},
         {{"startup.autostart", "true"}, {"startup.autostartminimize", "true"}}},
        {"ShortcutSettings", {{"checkout", "enter"}}, {}, {{"shortcut.checkout", "enter"}}},
        {"GlobalShortcutSettings", {{"items", {{{"id", "toggle-main"}, {"accelerator", "alt+ctrl+h"}}}}},
         {{"items", {{{"id", "toggle-main"}, {"accelerator", "Ctrl+Alt+H"}}}}}, {{"shortcut.boss", "Ctrl+Alt+H"}}},
        {"MenuShortcutSettings", {{"items", {{{"id", "nav-admins"}, {"accelerator", "Ctrl+Shift+K"}}}}}, {},
         {{"shortcut.menu.nav-admins", "Ctrl+Shift+K"}}},
        {"LayoutSettings", {{"mode", "mix"}}, {}, {{"ui.layoutmode", "mix"}}},
        {"WechatSettings",
         {{"autoOpenPos", true},
          {"openTarget", "recharge"},
          {"nameMatchRegex", "^(.+)-会员$"},
          {"nameReplaceTemplate", "$1"}},
         {},
         {{"wechat.autoopenpos", "true"}, {"wechat.opentarget", "recharge"}, {"wechat.namematchregex", "^(.+)-会员$"}}},
        {"UpdateSettings", {{"autoCheck", true}}, {}, {{"updater.autocheck", "true"}}},
        {"AftersaleSettings", {{"cancelWindowHours", 12}, {"refundWindowHours", 72}}, {},
         {{"aftersale.cancelwindowhours", "12"}, {"aftersale.refundwindowhours", "72"}}},
        {"ReminderSettings", {{"enabled", true}, {"advanceDays", 10}}, {},
         {{"reminder.timescard.enabled", "true"}, {"reminder.timescard.advancedays", "10"}}},
        {"TemplateSettings", {{"checkout", "谢谢惠顾"}, {"timesCardCheckout", "本次计次"}, {"recharge", "充值成功"}}, {},
         {{"template.checkout", "谢谢惠顾"}, {"template.recharge", "充值成功"}}},
        {"PosSettings", {{"itemOrderByHabit", true}, {"giftItemEnabled", true}, {"layout", "standard"}}, {},
         {{"pos.itemorderbyhabit", "true"}, {"pos.giftitemenabled", "true"}, {"pos.layout", "standard"}}},
    };
    for (const Group& g : groups) {
        SCOPED_TRACE(g.name);
        p.Ok("Settings", "Save" + g.name, json::array({g.request}));
        const json& expected = g.readBack.is_null() ? g.request : g.readBack;
        auto got = p.Ok("Settings", "Get" + g.name);
        EXPECT_TRUE(Contains(got, expected)) << got.dump();
        const std::string file = p.Process().DataFile("config.yaml");
        for (const auto& [key, value] : g.file) EXPECT_EQ(YamlValue(file, key), value) << key;
    }

    struct Invalid {
        std::string method;
        json request;
        json errors;
    };
    const std::vector<Invalid> invalid = {
        {"SaveLayoutSettings", {{"mode", "side"}}, {{{"field", "mode"}, {"message", "布局模式必须是[top mix mixSub]中的一个"}}}},
        {"SaveShortcutSettings", {{"checkout", ""}}, {{{"field", "checkout"}, {"message", "结账快捷键为必填字段"}}}},
        {"SaveReminderSettings",
         {{"enabled", true}, {"advanceDays", 366}},
         {{{"field", "advanceDays"}, {"message", "提前天数必须小于或等于365"}}}},
        {"SaveAftersaleSettings",
         {{"cancelWindowHours", 721}, {"refundWindowHours", 24}},
         {{{"field", "cancelWindowHours"}, {"message", "撤销时限必须小于或等于720"}}}},
        {"SaveTemplateSettings",
         {{"checkout", std::string(501, 'x')}},
         {{{"field", "checkout"}, {"message", "结账消息模板长度不能超过500个字符"}}}},
    };
    const std::string before = p.Process().DataFile("config.yaml");
    for (const Invalid& c : invalid) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(FieldErrors(p.Err("Settings", c.method, json::array({c.request}))), c.errors);
    }
    EXPECT_EQ(p.Process().DataFile("config.yaml"), before);

    // The settings window and the message centre open through the popup window pool.
    p.Ok("Settings", "OpenWindow", json::array({""}));
    p.Ok("Notification", "OpenWindow");
    // Without a page to report ready they show when the pool stops waiting.
    const json both = json::array({{{"title", "系统设置"}}, {{"title", "消息中心"}}});
    json open;
    EXPECT_TRUE(WaitFor([&] { return Contains(open = p.Ok("Window", "ListOpenWindows"), both); },
                        std::chrono::seconds(10)))
        << open.dump();

    // What was saved is what the next start reads.
    ASSERT_EQ(p.Terminate(), 0);
    ASSERT_TRUE(p.Start());
    EXPECT_EQ(p.Ok("Settings", "GetLayoutSettings"), (json{{"mode", "mix"}}));
    EXPECT_EQ(p.Terminate(), 0);
}

TEST(ProgramBridge, TheCatalogueRefusesABlankNameAndReordersOnlyTheItemsNamed) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    p.LogIn("admin", build::kInitialAdminPassword);

    auto blank = p.Err("ConsumeItem", "Create", json::array({{{"name", "   "}, {"normalPrice", 1000}}}));
    EXPECT_EQ(FieldErrors(blank), json::array({{{"field", "name"}, {"message", "名称为必填字段"}}}));

    for (int i = 1; i <= 8; ++i) {
        p.Ok("ConsumeItem", "Create",
             json::array({{{"name", "项目" + std::to_string(i)}, {"normalPrice", 100 * i}, {"sort", 10 + i}}}));
    }
    auto sorts = [&] {
        std::map<uint64_t, int64_t> out;
        const json listed = p.Ok("ConsumeItem", "List", json::array({json::object()}));
        for (const auto& item : listed["list"])
            out[item["id"].get<uint64_t>()] = item["sort"].get<int64_t>();
        return out;
    };
    auto before = sorts();
    ASSERT_EQ(before.size(), 8u);
    ASSERT_TRUE(before.contains(7) && before.contains(3)) << "a fresh catalogue numbers its items from 1";
    p.Ok("ConsumeItem", "Reorder", json::array({{{"ids", {7, 3}}}}));
    auto after = sorts();
    for (const auto& [id, sort] : before) {
        const int64_t want = id == 7 ? 0 : id == 3 ? 1 : sort;
        EXPECT_EQ(after[id], want) << "item " << id;
    }
    EXPECT_EQ(p.Terminate(), 0);
}

TEST(ProgramBridge, ASecondLaunchHandsOverBeforeItBuildsAnything) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    // The second launch is pointed at a database it cannot open: one that
    // built the program before handing over would fail there. The running
    // instance read the file at its start and does not read it again.
    {
        std::ofstream out(p.Process().DataDir() / "config.yaml", std::ios::binary | std::ios::trunc);
        out << "database:\n  use: oracle\n";
    }
    EXPECT_EQ(p.Process().LaunchAgain({"--headless", "--from-second"}), 0);
    auto count = [&](const std::string& message) {
        auto all = p.Process().LogMessages();
        return std::count(all.begin(), all.end(), message);
    };
    EXPECT_TRUE(WaitFor([&] { return count("检测到第二个实例启动，已唤起现有窗口") == 1; }));
    EXPECT_EQ(count("应用启动"), 1) << "the second launch wrote start records of its own";
    EXPECT_EQ(p.Process().DataFile("logs/startup-error.log"), "");
    EXPECT_FALSE(p.Ok("Distribution", "Get").is_null()) << "the running instance goes on";
    EXPECT_EQ(p.Terminate(), 0);
}

}  // namespace
}  // namespace tellam::app
