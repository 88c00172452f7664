/*
 * Checks the menu against a real app object with a simulated backend, from the role's visible
 * items through clicks and keys to the events they emit. Most tests log in through the fixture and
 * then call Refresh by hand, because the fixture's menu is not connected to the session events.
 * Click activates an item by label, and EventsSoFar returns what reached the listeners. The role
 * change test differs: it runs its own application and lets the events drive the refreshes.
 */
#include "host/menu.h"

#include <gtest/gtest.h>

#include "host/testing/ui_fixture.h"

namespace tellam::host {
namespace {

namespace shell = platform::shell;
using shell::testing::WaitFor;

// One line per entry: "label", "label [Ctrl+1]" or "-" for a separator.
std::vector<std::string> Lines(const shell::Menu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.Items()) {
        // Separators are handled before the label is read, so they show up in the expected lists
        // and their placement is tested too.
        if (item->GetKind() == shell::MenuItem::Kind::Separator) {
            out.push_back("-");
            continue;
        }
        std::string line = item->Label();
        if (!item->AcceleratorText().empty()) line += " [" + item->AcceleratorText() + "]";
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> TopLabels(const shell::Menu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.Items()) out.push_back(item->Label());
    return out;
}

// Compares the whole label including its mnemonic, as in "关于(&A)", and looks at top entries only.
// Returns null when none matches.
std::shared_ptr<shell::Menu> Submenu(const shell::Menu& menu, std::string_view top) {
    for (const auto& item : menu.Items()) {
        if (item->Label() == top) return item->GetSubmenu();
    }
    return nullptr;
}

// Searches the text items of the submenus as well and keeps the first match. Null means the role's
// menu lacks the item.
std::shared_ptr<shell::MenuItem> Item(const shell::Menu& menu, std::string_view label) {
    std::shared_ptr<shell::MenuItem> found;
    menu.ForEachText([&](const std::shared_ptr<shell::MenuItem>& item) {
        if (!found && item->Label() == label) found = item;
    });
    return found;
}

std::vector<std::string> BindingTexts(shell::App& app) {
    std::vector<std::string> out;
    for (const auto& b : app.Bindings().GetAll()) out.push_back(b.accelerator);
    // Sorted so that tests need not know the order of GetAll. Spelling is kept as stored, and
    // upper case sorts before lower case: "Ctrl+B" comes before "ctrl+shift+x".
    std::sort(out.begin(), out.end());
    return out;
}

// Listed in sorted order to compare directly with BindingTexts. Manager and cashier both get
// exactly these eight.
const std::vector<std::string> kDefaultBindings = {"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4",
                                                   "Ctrl+5", "Ctrl+6", "Ctrl+7", "Ctrl+8"};

class AppMenuTest : public testing::UiFixture {
protected:
    void SetUp() override {
        // Must run first: the app, session, config and logger passed on below come from the base
        // fixture.
        UiFixture::SetUp();
        hotkeys = GlobalHotkeys::New();
        hotkeys->Init(app, sessions, cfg, log, [] {});
        menu = AppMenu::New({app, sessions, cfg, log, hotkeys, [this] { ++updaterOpened; }});
        CreateMain();
    }

    // Valid only after a menu has been applied, since the pointer is dereferenced unchecked.
    shell::Menu& Current() { return *app->ApplicationMenu(); }
    void Click(std::string_view label) {
        auto item = Item(Current(), label);
        // A failed ASSERT leaves only this helper; the calling test goes on, with the failure
        // recorded.
        ASSERT_TRUE(item) << label;
        item->Activate({});
    }
    // Events arrive on event threads, one listener per name. A marker sent
    // to each name shows that everything before it has been delivered.
    std::vector<std::pair<std::string, nlohmann::json>> EventsSoFar() {
        auto n = events.Events().size();
        EXPECT_TRUE(app->Emit("menu-navigate", "marker"));
        EXPECT_TRUE(app->Emit("user-modal-open", "marker"));
        EXPECT_TRUE(events.WaitCount(n + 2));
        std::vector<std::pair<std::string, nlohmann::json>> out;
        for (auto& e : events.Events()) {
            // Drops the markers so that callers compare real events only, including events that
            // arrived before this call.
            if (e.second != "marker") out.push_back(e);
        }
        return out;
    }

    std::shared_ptr<GlobalHotkeys> hotkeys;
    std::shared_ptr<AppMenu> menu;
    std::atomic<int> updaterOpened{0};
};

TEST_F(AppMenuTest, NobodyLoggedInGetsOnlyAboutWithoutAccelerators) {
    // An override is stored to show that it has no effect while nobody is logged in: the item
    // below appears without "[F1]".
    cfg->Set(service::kMenuShortcutConfigKey, infra::config::Config::StringMap{{"nav-about", "F1"}});
    menu->Refresh();
    EXPECT_EQ(TopLabels(Current()), (std::vector<std::string>{"关于(&A)"}));
    EXPECT_EQ(Lines(*Submenu(Current(), "关于(&A)")),
              (std::vector<std::string>{"软件信息", "服务协议", "隐私政策", "-", "检查更新"}));
    EXPECT_TRUE(BindingTexts(*app).empty());

    // Navigation needs a session and stays silent, while the updater item works without one.
    Click("软件信息");
    Click("检查更新");
    EXPECT_TRUE(EventsSoFar().empty());
    EXPECT_EQ(updaterOpened.load(), 1);
}

TEST_F(AppMenuTest, ManagerSeesEveryMenuAndEveryNavigationItem) {
    Login("manager");
    menu->Refresh();
    EXPECT_EQ(TopLabels(Current()), (std::vector<std::string>{"系统(&S)", "会员(&M)", "员工(&E)", "计时服务(&I)",
                                                              "计次卡(&C)", "流水(&T)", "统计(&J)", "关于(&A)"}));
    EXPECT_EQ(Lines(*Submenu(Current(), "系统(&S)")),
              (std::vector<std::string>{"工作台 [Ctrl+1]", "收银台 [Ctrl+3]", "-", "消费项目", "充值套餐", "账号管理", "-",
                                        "编辑资料", "修改密码", "-", "退出登录"}));
    EXPECT_EQ(Lines(*Submenu(Current(), "会员(&M)")),
              (std::vector<std::string>{"会员管理 [Ctrl+2]", "新增会员", "会员充值 [Ctrl+6]", "会员提现", "-", "会员等级"}));
    // Goes through the whole action table, so a row that no menu offers fails here.
    for (const auto& row : service::kMenuShortcutActions) {
        EXPECT_TRUE(Item(Current(), row.Label)) << row.ID;
    }
    EXPECT_EQ(BindingTexts(*app), kDefaultBindings);
}

TEST_F(AppMenuTest, CashierMenuLacksTheManagerItems) {
    Login("cashier");
    menu->Refresh();
    EXPECT_EQ(TopLabels(Current()),
              (std::vector<std::string>{"系统(&S)", "会员(&M)", "计时服务(&I)", "计次卡(&C)", "流水(&T)", "关于(&A)"}));
    // The three manager items vanish together with their separator, leaving two separators where
    // the manager has three.
    EXPECT_EQ(Lines(*Submenu(Current(), "系统(&S)")),
              (std::vector<std::string>{"工作台 [Ctrl+1]", "收银台 [Ctrl+3]", "-", "编辑资料", "修改密码", "-", "退出登录"}));
    EXPECT_EQ(Lines(*Submenu(Current(), "会员(&M)")),
              (std::vector<std::string>{"会员管理 [Ctrl+2]", "新增会员", "会员充值 [Ctrl+6]", "会员提现"}));
    // A single line without "-" shows that the hidden group left no separator behind.
    EXPECT_EQ(Lines(*Submenu(Current(), "计时服务(&I)")), (std::vector<std::string>{"服务列表"}));
    EXPECT_EQ(Lines(*Submenu(Current(), "计次卡(&C)")), (std::vector<std::string>{"开卡"}));
    for (const auto& row : service::kMenuShortcutActions) {
        // Holds in both directions: manager-only rows must be absent and all the others present.
        EXPECT_EQ(Item(Current(), row.Label) != nullptr, !row.ManagerOnly) << row.ID;
    }
    EXPECT_EQ(BindingTexts(*app), kDefaultBindings);
}

TEST_F(AppMenuTest, ItemsAndTheirKeysSendTheirRoutes) {
    Login("cashier");
    menu->Refresh();
    Click("会员管理");
    // The lower-case spelling still reaches the item bound as "Ctrl+4".
    EXPECT_TRUE(backend->SimulateKey("main", "ctrl+4"));  // runs on an event thread
    // The dialog event has another name and so another listener. Waiting for both navigation
    // events first keeps it third in the list.
    ASSERT_TRUE(events.WaitCount(2));
    Click("编辑资料");
    auto got = EventsSoFar();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (std::pair<std::string, nlohmann::json>{"menu-navigate", "/members"}));
    EXPECT_EQ(got[1], (std::pair<std::string, nlohmann::json>{"menu-navigate", "/bills"}));
    EXPECT_EQ(got[2], (std::pair<std::string, nlohmann::json>{"user-modal-open", "profile"}));
}

TEST_F(AppMenuTest, LogoutClearsTheSessionAndGoesToLogin) {
    Login("manager");
    menu->Refresh();
    Click("退出登录");
    // Needs no waiting: the click clears the session before it returns, and only the event is
    // delivered later.
    EXPECT_FALSE(sessions->Current());
    auto got = EventsSoFar();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (std::pair<std::string, nlohmann::json>{"menu-navigate", "/login"}));
}

TEST_F(AppMenuTest, CaptureStripsAcceleratorsAndBlocksNavigationOnly) {
    Login("manager");
    menu->Refresh();
    // A foreign binding, to prove that capture removes only what the menu itself brought in.
    ASSERT_TRUE(app->Bindings().Add("Ctrl+Shift+X", [](const std::string&) {}));  // not the menu's
    ASSERT_TRUE(SetAcceleratorCapture(*hotkeys, menu.get(), true));
    EXPECT_TRUE(menu->Capturing());
    Current().ForEachText([](const std::shared_ptr<shell::MenuItem>& item) {
        EXPECT_EQ(item->AcceleratorText(), "") << item->Label();
    });
    EXPECT_EQ(BindingTexts(*app), (std::vector<std::string>{"Ctrl+Shift+X"}));

    // Three clicks, one event: the navigation is swallowed, the dialog event passes, and the
    // updater is counted without an event.
    Click("会员管理");
    Click("修改密码");
    Click("检查更新");
    auto got = EventsSoFar();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (std::pair<std::string, nlohmann::json>{"user-modal-open", "password"}));
    EXPECT_EQ(updaterOpened.load(), 1);

    // Capture on again changes nothing.
    auto stripped = app->ApplicationMenu();
    ASSERT_TRUE(SetAcceleratorCapture(*hotkeys, menu.get(), true));
    EXPECT_EQ(app->ApplicationMenu(), stripped);
}

TEST_F(AppMenuTest, LoginDuringCaptureTakesEffectWhenCaptureEnds) {
    Login("manager");
    menu->Refresh();
    ASSERT_TRUE(SetAcceleratorCapture(*hotkeys, menu.get(), true));
    auto stripped = app->ApplicationMenu();
    // The session changes from manager to cashier during capture. The refresh only records the new
    // role, so the stripped manager tree stays in place.
    Logout();
    Login("cashier");
    menu->Refresh();
    EXPECT_EQ(app->ApplicationMenu(), stripped);
    EXPECT_TRUE(BindingTexts(*app).empty());

    ASSERT_TRUE(SetAcceleratorCapture(*hotkeys, menu.get(), false));
    EXPECT_FALSE(menu->Capturing());
    // Six top menus mean cashier; a manager tree would have eight.
    EXPECT_EQ(TopLabels(Current()).size(), 6u);
    EXPECT_TRUE(Item(Current(), "会员管理"));
    // The accelerator is back because the end of capture builds a new tree instead of reusing the
    // stripped one.
    EXPECT_EQ(Item(Current(), "会员管理")->AcceleratorText(), "Ctrl+2");
    EXPECT_EQ(BindingTexts(*app), kDefaultBindings);

    // Off again changes nothing.
    auto applied = app->ApplicationMenu();
    ASSERT_TRUE(SetAcceleratorCapture(*hotkeys, menu.get(), false));
    // The same pointer proves the early return: another pass would have cleared the cache and
    // built a new tree.
    EXPECT_EQ(app->ApplicationMenu(), applied);
}

TEST_F(AppMenuTest, HotkeyCaptureAloneAlsoBlocksNavigation) {
    Login("cashier");
    menu->Refresh();
    // Bypasses SetAcceleratorCapture, so the menu's own flag stays off and only the hotkeys' state
    // can block the click.
    ASSERT_TRUE(hotkeys->SetCapture(true));
    Click("会员管理");
    EXPECT_TRUE(EventsSoFar().empty());
}

TEST_F(AppMenuTest, CaptureCannotStartBeforeHotkeysAreReady) {
    // Init is never called on this object, so it refuses capture, and the menu must not have
    // switched on its own.
    auto early = GlobalHotkeys::New();
    auto err = SetAcceleratorCapture(*early, menu.get(), true);
    ASSERT_FALSE(err);
    EXPECT_EQ(err.error().Text(), "应用尚未就绪");
    EXPECT_FALSE(menu->Capturing());
}

TEST_F(AppMenuTest, ReloadedShortcutsMoveOnlyTheMenusOwnBindings) {
    Login("manager");
    menu->Refresh();
    ASSERT_TRUE(app->Bindings().Add("ctrl+shift+x", [](const std::string&) {}));
    // One override moves a default key, the other, being empty, removes one.
    cfg->Set(service::kMenuShortcutConfigKey, infra::config::Config::StringMap{{"nav-bills", "Ctrl+B"}, {"nav-dashboard", ""}});
    menu->Refresh();  // cached: still the old accelerators
    EXPECT_EQ(Item(Current(), "消费账单")->AcceleratorText(), "Ctrl+4");

    menu->ReloadShortcuts();
    EXPECT_EQ(Item(Current(), "消费账单")->AcceleratorText(), "Ctrl+B");
    EXPECT_EQ(Item(Current(), "工作台")->AcceleratorText(), "");
    // From the eight defaults Ctrl+1 and Ctrl+4 are gone and Ctrl+B is new, which makes seven; the
    // foreign binding, in its own spelling, is the eighth.
    EXPECT_EQ(BindingTexts(*app), (std::vector<std::string>{"Ctrl+2", "Ctrl+3", "Ctrl+5", "Ctrl+6", "Ctrl+7", "Ctrl+8",
                                                            "Ctrl+B", "ctrl+shift+x"}));
}

TEST_F(AppMenuTest, RoleChangesFollowTheSessionEvents) {
    // Refreshes from event threads wait for the UI thread: the application must run.
    std::shared_ptr<AppMenu> running_menu;
    shell::AppOptions opts;
    opts.handleSignals = false;
    // Declared after running_menu and therefore destroyed before it, so the menu outlives the
    // running application.
    shell::testing::RunningApp running(opts, {}, [&](shell::App& a) {
        auto shared = a.shared_from_this();
        sessions->SetEventSink([shared](const infra::session::Session& s) {
            auto st = shared->Emit("session-changed", nlohmann::json(s));
            if (!st) ADD_FAILURE() << st.error().Text();
        });
        // Hotkeys and updater are left null, which the menu allows.
        running_menu = AppMenu::New({shared, sessions, cfg, log, nullptr, nullptr});
        running_menu->ListenForRefresh();
        running_menu->Refresh();
    });
    ASSERT_TRUE(running.WaitStarted());
    auto& a = running.app();
    auto tops = [&] { return TopLabels(*a.ApplicationMenu()).size(); };
    EXPECT_EQ(tops(), 1u);
    Login("manager");
    EXPECT_TRUE(WaitFor([&] { return tops() == 8; }));
    // Kept to recognize the tree by identity when a manager logs in again.
    auto manager_menu = a.ApplicationMenu();
    Logout();
    // Both conditions are awaited together because the menu is set before its old bindings are
    // removed: one top menu can be visible while bindings remain.
    EXPECT_TRUE(WaitFor([&] { return tops() == 1 && BindingTexts(a).empty(); }));
    Login("manager", 9);
    // The cache key is the role alone, so another manager login gets the very same tree.
    EXPECT_TRUE(WaitFor([&] { return a.ApplicationMenu() == manager_menu; }));  // from the cache
    EXPECT_TRUE(WaitFor([&] { return BindingTexts(a) == kDefaultBindings; }));
    // The sink holds a shared pointer to the app; clearing it releases that reference before the
    // application goes out of scope.
    sessions->SetEventSink(nullptr);
}

TEST_F(AppMenuTest, SettingsListsFollowTheSession) {
    EXPECT_EQ(CurrentMenuShortcutActions(nullptr).error().Text(), "应用尚未就绪");
    EXPECT_EQ(CurrentMenuShortcutOverrides(nullptr).error().Text(), "应用尚未就绪");
    // Three rows are the About pages, the only navigation items offered without a session.
    EXPECT_EQ(CurrentMenuShortcutActions(menu.get()).value().size(), 3u);
    Login("manager");
    // Equals the navigation items of the full menu: 5 system, 5 member, 4 staff, 3 timed service,
    // 3 card, 4 record, 2 statistics and 3 About.
    EXPECT_EQ(CurrentMenuShortcutActions(menu.get()).value().size(), 29u);
    cfg->Set(service::kMenuShortcutConfigKey, infra::config::Config::StringMap{{"nav-bills", "ctrl+b"}});
    // Stored as "ctrl+b" but returned in canonical spelling.
    EXPECT_EQ(CurrentMenuShortcutOverrides(menu.get()).value(), (service::ShortcutMap{{"nav-bills", "Ctrl+B"}}));
}

}  // namespace
}  // namespace tellam::host
