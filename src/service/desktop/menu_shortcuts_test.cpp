/*
 * Checks the menu shortcut rules against the real row table: visibility by role, effective
 * accelerators, reading stored overrides and merging a save. The fixture supplies a logger that
 * writes into memory, so tests can assert the warnings as well as the returned maps. Several
 * expectations depend on the table's row order, defaults and row count, so changing the table
 * means revisiting them.
 */
#include "service/desktop/menu_shortcuts.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace tellam::service {
namespace {

// Lists the rows with a non-empty default; none of them is manager-only, which is why manager and
// cashier can share this expectation.
const ShortcutMap kDefaults = {
    {"nav-dashboard", "Ctrl+1"}, {"nav-members", "Ctrl+2"},          {"open-pos", "Ctrl+3"},
    {"nav-bills", "Ctrl+4"},     {"nav-recharge-records", "Ctrl+5"}, {"open-recharge", "Ctrl+6"},
    {"nav-withdrawal-records", "Ctrl+7"}, {"nav-trade-records", "Ctrl+8"},
};

class MenuShortcutsTest : public ::testing::Test {
protected:
    // Matches the whole message text, so rewording a warning in the code under test makes these
    // lookups come back empty.
    std::vector<nlohmann::ordered_json> Logged(std::string_view msg) const {
        std::vector<nlohmann::ordered_json> out;
        for (auto& r : sink->Records()) {
            if (r["msg"] == msg) out.push_back(r);
        }
        return out;
    }
    MenuShortcutMerge Merge(const ShortcutMap& stored, std::vector<MenuShortcutValue> items,
                            MenuRole saver = MenuRole::Manager) {
        // Kept in a local because the merge takes a span over it; the result owns its strings, so
        // it may outlive the vector.
        auto visible = VisibleMenuShortcutActions(saver);
        return MergeMenuShortcutOverrides(stored, items, visible, kMenuShortcutActions);
    }

    // Must be declared before `log`, which is initialised from it; members are initialised in
    // declaration order.
    std::shared_ptr<infra::logger::MemorySink> sink = std::make_shared<infra::logger::MemorySink>();
    infra::logger::Logger log{sink};
};

TEST_F(MenuShortcutsTest, TableIsIndexedAndLabelledForSettings) {
    EXPECT_EQ(FindMenuShortcutAction("nav-members")->Route, "/members");
    EXPECT_EQ(FindMenuShortcutAction("nope"), nullptr);
    EXPECT_EQ(FindMenuShortcutAction("open-times-card")->DisplayLabel(), "计次卡 · 开卡");
    EXPECT_EQ(FindMenuShortcutAction("open-times-card")->Label, "开卡");
    EXPECT_EQ(FindMenuShortcutAction("nav-bills")->DisplayLabel(), "消费账单");
}

TEST_F(MenuShortcutsTest, VisibilityFollowsTheRole) {
    // The table has 29 rows, 14 of them manager-only, which leaves the 15 a cashier sees, the
    // three "about" rows included.
    EXPECT_EQ(VisibleMenuShortcutActions(MenuRole::Manager).size(), 29u);
    auto nobody = VisibleMenuShortcutActions(MenuRole::Nobody);
    ASSERT_EQ(nobody.size(), 3u);
    for (const auto& a : nobody) EXPECT_EQ(a.Group, "about");
    auto cashier = VisibleMenuShortcutActions(MenuRole::Cashier);
    EXPECT_EQ(cashier.size(), 15u);
    for (const auto& a : cashier) EXPECT_FALSE(a.ManagerOnly) << a.ID;

    EXPECT_EQ(MenuRoleOf(std::nullopt), MenuRole::Nobody);
    EXPECT_EQ(MenuRoleOf(infra::session::Session{1, "admin", "", "cashier", {}}), MenuRole::Cashier);
    EXPECT_EQ(MenuRoleOf(infra::session::Session{5, "boss", "", "manager", {}}), MenuRole::Manager);
    // The role text is compared exactly, so a capital letter is enough to lose the manager's rows.
    EXPECT_EQ(MenuRoleOf(infra::session::Session{5, "boss", "", "Manager", {}}), MenuRole::Cashier);
}

TEST_F(MenuShortcutsTest, DefaultsAreTheEightCtrlDigits) {
    EXPECT_EQ(MenuAccelerators(MenuRole::Manager, {}, log), kDefaults);
    EXPECT_EQ(MenuAccelerators(MenuRole::Cashier, {}, log), kDefaults);
    // nav-about is visible to Nobody, so the empty result comes from the role check and not from
    // the row being hidden.
    EXPECT_TRUE(MenuAccelerators(MenuRole::Nobody, {{"nav-about", "Ctrl+9"}}, log).empty());
}

TEST_F(MenuShortcutsTest, OverridesReplaceOrRemoveDefaultsAndManagerRowsStayWithManagers) {
    // One override of each kind: an empty one removing a default, one on a manager-only row, and
    // one on a row everybody sees.
    ShortcutMap overrides = {{"nav-dashboard", ""}, {"nav-levels", "Ctrl+L"}, {"nav-about", "F1"}};
    auto manager = MenuAccelerators(MenuRole::Manager, overrides, log);
    EXPECT_FALSE(manager.contains("nav-dashboard"));
    EXPECT_EQ(manager.at("nav-levels"), "Ctrl+L");
    EXPECT_EQ(manager.at("nav-about"), "F1");
    auto cashier = MenuAccelerators(MenuRole::Cashier, overrides, log);
    EXPECT_FALSE(cashier.contains("nav-levels"));
    EXPECT_EQ(cashier.at("nav-about"), "F1");
}

TEST_F(MenuShortcutsTest, DuplicateEffectiveAcceleratorGoesToTheEarlierRow) {
    // Both rows give up their defaults, Ctrl+4 and Ctrl+8, for Ctrl+Q. nav-bills stands earlier in
    // the table, so it keeps the combination.
    auto accels = MenuAccelerators(MenuRole::Manager, {{"nav-bills", "Ctrl+Q"}, {"nav-trade-records", "Ctrl+Q"}}, log);
    EXPECT_EQ(accels.at("nav-bills"), "Ctrl+Q");
    EXPECT_FALSE(accels.contains("nav-trade-records"));
    auto warn = Logged("菜单快捷键重复，已忽略后者");
    ASSERT_EQ(warn.size(), 1u);
    EXPECT_EQ(warn[0]["accelerator"], "Ctrl+Q");
    EXPECT_EQ(warn[0]["kept"], "nav-bills");
    EXPECT_EQ(warn[0]["ignored"], "nav-trade-records");
}

TEST_F(MenuShortcutsTest, StoredOverridesAreNormalisedAndUnusableOnesDropped) {
    tellam::testing::TempDir dir;
    auto cfg = infra::config::Config::Open(dir.path() / "config.yaml").value();
    // Covers three outcomes: loose spelling is made canonical, "Q" is refused for having no
    // modifier and not being a function key, and empty text survives.
    cfg->Set(kMenuShortcutConfigKey,
             infra::config::Config::StringMap{{"nav-bills", "ctrl + shift + b"}, {"nav-members", "Q"}, {"nav-dashboard", ""}});
    auto overrides = ReadMenuShortcutOverrides(*cfg, log);
    EXPECT_EQ(overrides, (ShortcutMap{{"nav-bills", "Ctrl+Shift+B"}, {"nav-dashboard", ""}}));
    auto warn = Logged("菜单快捷键配置值不受支持，已按默认处理");
    ASSERT_EQ(warn.size(), 1u);
    EXPECT_EQ(warn[0]["action"], "nav-members");
    EXPECT_EQ(warn[0]["value"], "Q");
    // The dropped "Q" leaves no entry behind, so the row falls back to its default.
    EXPECT_EQ(MenuAccelerators(MenuRole::Manager, overrides, log).at("nav-members"), "Ctrl+2");
}

TEST_F(MenuShortcutsTest, MergeKeepsOnlyRowsThatDifferFromTheirDefault) {
    struct Case {
        const char* name;
        ShortcutMap stored;
        std::vector<MenuShortcutValue> items;
        ShortcutMap want;
    };
    // In the first case " ctrl + 2 " normalises to "Ctrl+2", the default of nav-members, so the
    // stored Ctrl+M is erased and nothing replaces it.
    const Case cases[] = {
        {"default typed loosely removes the override",
         {{"nav-members", "Ctrl+M"}},
         {{"nav-members", " ctrl + 2 "}},
         {}},
        {"emptying a row with a default is stored as empty", {}, {{"nav-dashboard", ""}}, {{"nav-dashboard", ""}}},
        {"emptying a row without a default stores nothing", {{"nav-items", "Ctrl+I"}}, {{"nav-items", ""}}, {}},
        {"new text stored canonical", {}, {{"nav-levels", "alt+l"}}, {{"nav-levels", "Alt+L"}}},
        {"stored entries kept, normalised; unusable and unknown ones dropped",
         {{"nav-bills", "ctrl+b"}, {"nav-members", "Q"}, {"gone-row", "Ctrl+G"}},
         {},
         {{"nav-bills", "Ctrl+B"}}},
    };
    for (const auto& c : cases) {
        auto got = Merge(c.stored, c.items);
        EXPECT_TRUE(got.issues.empty()) << c.name;
        EXPECT_EQ(got.overrides, c.want) << c.name;
    }
}

TEST_F(MenuShortcutsTest, MergeReportsUnknownTwiceAndUnusableItemsInOrder) {
    // The second nav-levels item is refused before its text is looked at, so the first one's
    // Ctrl+L stays in the merged map even though the save has issues.
    auto got = Merge({}, {{"nope", "Ctrl+Q"}, {"nav-levels", "Ctrl+L"}, {"nav-levels", "Ctrl+K"}, {"nav-items", "Q"}});
    EXPECT_EQ(got.issues, (std::vector<MenuShortcutIssue>{
                              {"nope", std::string(kMenuIssueUnknown)},
                              {"nav-levels", std::string(kMenuIssueTwice)},
                              {"nav-items", std::string(kMenuIssueInvalid)},
                          }));
    EXPECT_EQ(got.overrides.at("nav-levels"), "Ctrl+L");
}

TEST_F(MenuShortcutsTest, CombinationInUseIsRefusedNamingTheOtherRow) {
    // Ctrl+2 belongs to nav-members by default only, which shows that defaults take part in the
    // check. That row was not submitted, so there is one issue and not two.
    auto got = Merge({}, {{"open-member-create", "ctrl+2"}});
    EXPECT_EQ(got.issues, (std::vector<MenuShortcutIssue>{
                              {"open-member-create", "和「会员管理」用了同一个快捷键（Ctrl+2），请换一个。"},
                          }));
}

TEST_F(MenuShortcutsTest, ConflictNamesUseSettingsLabelsAndShortenSeveral) {
    // Submitted in another order than the table's, to show that conflict issues follow the table
    // and not the save.
    auto got = Merge({}, {{"nav-times-card-templates", "F2"}, {"open-times-card", "F2"}, {"nav-levels", "F2"}});
    ASSERT_EQ(got.issues.size(), 3u);
    // Table order of the group: nav-levels, open-times-card, nav-times-card-templates.
    EXPECT_EQ(got.issues[0], (MenuShortcutIssue{"nav-levels", "和「计次卡 · 开卡 等」用了同一个快捷键（F2），请换一个。"}));
    // The others of open-times-card are nav-levels and nav-times-card-templates; the message names
    // the first in table order and shortens the rest.
    EXPECT_EQ(got.issues[1], (MenuShortcutIssue{"open-times-card", "和「会员等级 等」用了同一个快捷键（F2），请换一个。"}));
    EXPECT_EQ(got.issues[2],
              (MenuShortcutIssue{"nav-times-card-templates", "和「会员等级 等」用了同一个快捷键（F2），请换一个。"}));
}

TEST_F(MenuShortcutsTest, ConflictCheckCoversOnlyRowsTheSaverSees) {
    // nav-levels is a manager row holding Ctrl+L; a cashier's save of Ctrl+L clashes with nothing they see.
    auto got = Merge({{"nav-levels", "Ctrl+L"}}, {{"nav-members", "Ctrl+L"}}, MenuRole::Cashier);
    // Both rows now hold Ctrl+L in the merged map. MenuAccelerators settles that for a manager:
    // nav-members comes earlier in the table and keeps it.
    EXPECT_TRUE(got.issues.empty());
    // A manager-only row saved by a cashier is accepted when its text is valid.
    got = Merge({}, {{"nav-cash-stats", "Ctrl+9"}}, MenuRole::Cashier);
    EXPECT_TRUE(got.issues.empty());
    // Submitted ids are looked up in the full table, not among the visible rows, so this one is
    // not reported as unknown.
    EXPECT_EQ(got.overrides.at("nav-cash-stats"), "Ctrl+9");
}

}  // namespace
}  // namespace tellam::service
