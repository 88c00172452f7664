/*
 * Runs the controller with real services over a temporary config file, while autostart, hotkeys,
 * menu and windows are fakes. The tests log an account in, call the controller and then look at
 * three things: the error text or field errors, the file's text, and the recorded events. Together
 * they pin down who may do what, that a refused or failed save leaves no trace, and which events
 * follow a successful one. The last test goes through the bound service with JSON instead of
 * calling the methods directly.
 */
#include "controller/settings/settings.h"

#include <gtest/gtest.h>

#include "base/validation_error.h"
#include "infra/config/settings.h"
#include "platform/shell/service_table.h"
#include "testing/field_errors.h"
#include "testing/settings_fakes.h"
#include "testing/temp_config.h"
#include "testing/window_fakes.h"

namespace tellam::controller {
namespace {

using testing::FieldErrors;

using base::FieldError;
using service::AftersaleSettings;

// Member order matters here: members are initialised from top to bottom, and `settings` comes last
// because its initialiser uses those above it.
class SettingsControllerTest : public ::testing::Test {
protected:
    // Logs `id` in; the guard then finds the account with `role`.
    void LogIn(uint64_t id, std::string role) {
        // The role goes into both the map, which the guard's lookup reads, and the session.
        accounts[id] = role;
        // A failed ASSERT in a helper leaves only the helper, so the test itself would carry on.
        ASSERT_TRUE(sessions->Set({id, "u" + std::to_string(id), "", role, {}}));
    }

    testing::TempConfig tc;
    std::shared_ptr<infra::logger::Logger> log = infra::logger::NewDiscard();
    std::shared_ptr<infra::session::SessionManager> sessions = std::make_shared<infra::session::SessionManager>(log, "");
    std::map<uint64_t, std::string> accounts;  // id → stored role
    // The lookup captures `this` and reads `accounts` at each call, so accounts added later by
    // LogIn are found.
    std::shared_ptr<Guard> guard = std::make_shared<Guard>(sessions, [this](uint64_t id) -> Result<model::Admin> {
        model::Admin a;
        a.ID = id;
        // at() throws for an unknown id, so an account has to go through LogIn before the guard
        // can look it up.
        a.Role = model::Role(accounts.at(id));
        a.Status = model::AdminStatus(model::AdminStatus::kActive);
        return a;
    });
    std::shared_ptr<testing::FakeAutostart> autostart = std::make_shared<testing::FakeAutostart>();
    std::shared_ptr<testing::FakeHotkeys> hotkeys = std::make_shared<testing::FakeHotkeys>();
    std::shared_ptr<testing::FakeMenu> menu = std::make_shared<testing::FakeMenu>(tc.cfg);
    std::shared_ptr<testing::FakeWindows> windows = std::make_shared<testing::FakeWindows>();
    // Its `events` member is what the controller emits into, so the list shows the events in the
    // order they were sent.
    testing::RecordedEvents events;
    SettingsController settings{guard,
                      infra::validator::New().value(),
                      std::make_shared<service::DesktopSettingsService>(tc.cfg, log, autostart, nullptr),
                      std::make_shared<service::ShortcutSettingsService>(tc.cfg, log, hotkeys, menu),
                      std::make_shared<service::BusinessSettingsService>(tc.cfg, log, nullptr, nullptr, nullptr,
                                                                         nullptr),
                      windows,
                      events.events};
};

// Runs one list of calls first with nobody logged in and then as a cashier, expecting the login
// error and then the manager error.
TEST_F(SettingsControllerTest, ReadingNeedsALoginAndChangingAManager) {
    // Turns success into "ok" so that one string comparison covers both outcomes and a mismatch
    // prints the error text.
    auto text = [](const Status& st) { return st ? std::string("ok") : st.error().Text(); };
    // Stored as functions, since each call is made twice under different logins.
    const std::vector<std::pair<std::string, std::function<Status()>>> guarded{
        {"OpenWindow", [&] { return settings.OpenWindow(""); }},
        {"SaveStartupSettings", [&] { return settings.SaveStartupSettings({true, true}); }},
        {"SaveLayoutSettings", [&] { return settings.SaveLayoutSettings({model::UILayoutMode("mix")}); }},
        {"SaveTemplateSettings", [&] { return settings.SaveTemplateSettings({}); }},
        {"SetGlobalShortcutCapture", [&] { return settings.SetGlobalShortcutCapture({true}); }},
        {"SetMenuShortcutCapture", [&] { return settings.SetMenuShortcutCapture({true}); }},
        {"ResetWindowSizes", [&] { return settings.ResetWindowSizes(); }},
    };
    for (auto& [name, call] : guarded) EXPECT_EQ(text(call()), "未登录") << name;
    EXPECT_EQ(settings.GetPosSettings().error().Text(), "未登录");

    LogIn(7, "cashier");
    for (auto& [name, call] : guarded) EXPECT_EQ(text(call()), "仅店长可使用该功能") << name;
    EXPECT_TRUE(settings.GetPosSettings());
    EXPECT_TRUE(settings.GetStartupSettings());
    // The refused calls above included a startup save and two capture switches; empty fakes show
    // that they stopped at the guard.
    EXPECT_TRUE(autostart->calls.empty());
    EXPECT_TRUE(menu->captures.empty());

    LogIn(1, "cashier");  // account 1 passes whatever its stored role
    EXPECT_EQ(text(settings.SaveLayoutSettings({model::UILayoutMode("mix")})), "ok");
}

// Each save below breaks a single rule, so exactly one field error is expected, named by its JSON
// field.
TEST_F(SettingsControllerTest, InvalidValuesGiveTheFieldsMessageAndLeaveTheFileAlone) {
    LogIn(2, "manager");
    // Taken before the first refused save and compared after the last, so a write by any of them
    // would show.
    const std::string before = tc.FileText();
    EXPECT_EQ(FieldErrors(settings.SaveLayoutSettings({model::UILayoutMode("side")})),
              (std::vector<FieldError>{{"mode", "布局模式必须是[top mix mixSub]中的一个"}}));
    EXPECT_EQ(FieldErrors(settings.SaveShortcutSettings({model::CheckoutShortcut("")})),
              (std::vector<FieldError>{{"checkout", "结账快捷键为必填字段"}}));
    // Differs from the allowed "memberDetail" only in its first letter, which shows that case
    // counts.
    EXPECT_EQ(FieldErrors(settings.SaveWechatSettings({false, model::WechatOpenTarget("MemberDetail"), "", "", true})),
              (std::vector<FieldError>{{"openTarget", "打开窗口必须是[pos memberDetail recharge none]中的一个"}}));
    // 366 and, further down, -1 lie one step outside the range of 0 to 365.
    EXPECT_EQ(FieldErrors(settings.SaveReminderSettings({true, 366})),
              (std::vector<FieldError>{{"advanceDays", "提前天数必须小于或等于365"}}));
    EXPECT_EQ(FieldErrors(settings.SaveReminderSettings({true, -1})),
              (std::vector<FieldError>{{"advanceDays", "提前天数最小只能为0"}}));
    EXPECT_EQ(FieldErrors(settings.SaveTemplateSettings({std::string(501, 'x'), "", ""})),
              (std::vector<FieldError>{{"checkout", "结账消息模板长度不能超过500个字符"}}));
    EXPECT_EQ(FieldErrors(settings.SavePosSettings({false, false, model::PosLayout("grand"), {}, {}})),
              (std::vector<FieldError>{{"layout", "收银台页面必须是[standard classic]中的一个"}}));
    EXPECT_EQ(tc.FileText(), before);
    // Refused saves announce nothing either.
    EXPECT_TRUE(events.names().empty());

    // Limits count characters: 500 Chinese characters are within the limit.
    std::string chinese;
    // The character takes three bytes in UTF-8, so the text has 1500 bytes; a limit on bytes would
    // refuse it.
    for (int i = 0; i < 500; ++i) chinese += "字";
    EXPECT_TRUE(settings.SaveTemplateSettings({chinese, "", ""}));
}

// First a manager is refused, then account 1 is held to the value limits, and then its valid
// values are stored.
TEST_F(SettingsControllerTest, AftersaleWindowsBelongToAccountOneAlone) {
    LogIn(2, "manager");
    // Zero is below the minimum for the refund hours, so getting the founder error shows that the
    // guard ran before the validator.
    auto st = settings.SaveAftersaleSettings({0, 0});
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(), "仅创始人（内置超级管理员）可修改售后时限") << "before any validation";

    LogIn(1, "manager");
    const std::string before = tc.FileText();
    // Both fields are out of range, 721 above 720 and 0 below 1, and both errors are reported in
    // one answer.
    EXPECT_EQ(FieldErrors(settings.SaveAftersaleSettings({721, 0})),
              (std::vector<FieldError>{{"cancelWindowHours", "撤销时限必须小于或等于720"},
                                       {"refundWindowHours", "退款时限最小只能为1"}}));
    EXPECT_EQ(tc.FileText(), before);

    // Both values sit exactly on their limits and have to pass.
    ASSERT_TRUE(settings.SaveAftersaleSettings({720, 1}));
    // Read from a reopened config, so the value must have reached the file.
    EXPECT_EQ(infra::config::AftersaleCancelWindowHours(*tc.Reopened()), 720);
    // A single event after three attempts: the two refused ones sent none.
    EXPECT_EQ(events.names(), std::vector<std::string>{"aftersale-windows-changed"});
}

// Compares the whole event list, so order, payloads and the absence of extra events are all
// checked.
TEST_F(SettingsControllerTest, SavesAnnounceTheirNewValues) {
    LogIn(2, "manager");
    ASSERT_TRUE(settings.SaveShortcutSettings({model::CheckoutShortcut("enter")}));
    ASSERT_TRUE(settings.SaveLayoutSettings({model::UILayoutMode("mixSub")}));
    ASSERT_TRUE(settings.SaveWechatSettings({true, model::WechatOpenTarget("pos"), "", "", false}));
    ASSERT_TRUE(settings.SavePosSettings({true, false, model::PosLayout(""), {}, {}}));
    ASSERT_TRUE(settings.SaveMenuShortcutSettings({{{"nav-members", "F8"}}}));
    // This save and the reminder save send no event. Seven saves therefore give six events, two of
    // them from the cash desk save.
    ASSERT_TRUE(settings.SaveUpdateSettings({true}));
    ASSERT_TRUE(settings.SaveReminderSettings({true, 3}));
    EXPECT_EQ(events.all, (std::vector<testing::RecordedEvents::Event>{
                              {"checkout-shortcut-changed", "enter"},
                              {"layout-mode-changed", "mixSub"},
                              {"wechat-settings-changed", true},
                              {"pos-settings-changed", true},
                              {"gift-item-enabled-changed", false},
                              {"menu-shortcut-changed", true}}));

    events.all.clear();
    // From here on writes fail. The values below are valid, so the failure comes from the store
    // and not from the validator.
    tc.FailWrites();
    EXPECT_FALSE(settings.SaveLayoutSettings({model::UILayoutMode("top")}));
    EXPECT_FALSE(settings.SavePosSettings({true, false, model::PosLayout(""), {}, {}}));
    EXPECT_TRUE(events.all.empty()) << "a failed write announces nothing";
}

TEST_F(SettingsControllerTest, OpenWindowGoesToTheTrimmedTab) {
    LogIn(2, "manager");
    // With the windows not ready, the opener's error has to come back through OpenWindow.
    windows->ready = false;
    EXPECT_EQ(settings.OpenWindow("").error().Text(), "应用尚未就绪");

    windows->ready = true;
    // The blanks have to be gone from both the route and the event payload.
    ASSERT_TRUE(settings.OpenWindow(" prefs "));
    ASSERT_EQ(windows->requests.size(), 1u);
    EXPECT_EQ(testing::Fields(windows->requests[0]),
              testing::Fields(PopupRequest("settings", "/settings?tab=prefs", "系统设置", {980, 720, 780, 560}, "settings")));
    EXPECT_EQ(events.all, (std::vector<testing::RecordedEvents::Event>{{"settings-window-tab", "prefs"}}));

    ASSERT_TRUE(settings.OpenWindow(""));
    EXPECT_EQ(windows->requests[1].Route, "/settings");
    // One example per rule: capital first letter, hyphen, 21 characters, digit first.
    for (std::string bad : {std::string("Prefs"), std::string("pre-fs"), std::string(21, 'a'), std::string("1abc")})
        EXPECT_EQ(settings.OpenWindow(bad).error().Text(), "设置分区标识不合法") << bad;
    // Twenty letters is the longest tab that passes.
    EXPECT_TRUE(settings.OpenWindow(std::string(20, 'a')));
    // One event for "prefs" and one for the twenty letters; the empty tab and the four bad ones
    // added none.
    EXPECT_EQ(events.all.size(), 2u);
}

// Arguments are passed as a JSON array, one element per parameter, and an empty array for the
// reads.
TEST_F(SettingsControllerTest, BoundMethodsDecodeRequestsAndEncodeRecords) {
    platform::shell::ServiceTable table;
    // `settings` is a fixture member, so the shared pointer gets a deleter that does nothing; the
    // default one would delete an object it doesn't own.
    ASSERT_TRUE(table.Bind(BindSettings(std::shared_ptr<SettingsController>(&settings, [](SettingsController*) {}))));
    auto call = [&](const char* method, nlohmann::json args) {
        return table.Call("Settings", method, args, {}, nullptr);
    };
    LogIn(2, "manager");
    // Nothing was saved before, so 24 and 48 are the values a fresh config gives.
    EXPECT_EQ(call("GetAftersaleSettings", nlohmann::json::array()).value(),
              nlohmann::json::parse(R"({"cancelWindowHours":24,"refundWindowHours":48})"));
    // A method that returns only a status gives null on success.
    EXPECT_TRUE(call("SaveLayoutSettings", {{{"mode", "mix"}}}).value().is_null());
    EXPECT_EQ(call("GetLayoutSettings", nlohmann::json::array()).value(), nlohmann::json::parse(R"({"mode":"mix"})"));

    auto refused = call("SaveLayoutSettings", {{{"mode", "side"}}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, "RuntimeError");
    // The field errors survive the trip through the service table, under the error's cause.
    EXPECT_EQ(refused.error().cause["errors"][0]["field"], "mode");
    EXPECT_FALSE(call("SaveLayoutSettings", {{{"mode", 3}}})) << "a wrongly typed field";
    EXPECT_TRUE(call("OpenWindow", {"store"}));
}

}  // namespace
}  // namespace tellam::controller
