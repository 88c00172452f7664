#pragma once

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "infra/session/session.h"

namespace tellam::service {

// What the logged-in account may see of the menu. The numbers are fixed:
// they key the menu cache.
enum class MenuRole { Nobody = 0, Cashier = 1, Manager = 2 };

// Nobody without a session; "manager" by its exact role text; anyone else
// (account 1 included) counts by role like every other account.
MenuRole MenuRoleOf(const std::optional<infra::session::Session>& current);

// One navigation item of the application menu, with its keyboard shortcut.
struct MenuShortcutAction {
    std::string_view ID;
    std::string_view Group;
    std::string_view GroupLabel;
    std::string_view Label;
    std::string_view SettingsLabel;  // shown in the settings screen when not empty
    std::string_view Route;
    std::string_view DefaultAccelerator;  // canonical, or empty for none
    bool ManagerOnly = false;

    std::string_view DisplayLabel() const { return SettingsLabel.empty() ? Label : SettingsLabel; }
};

// Every navigation item, in menu order.
inline constexpr std::array<MenuShortcutAction, 29> kMenuShortcutActions{{
    {"nav-dashboard", "system", "系统", "工作台", "", "/dashboard", "Ctrl+1", false},
    {"open-pos", "system", "系统", "收银台", "", "/pos", "Ctrl+3", false},
    {"nav-items", "system", "系统", "消费项目", "", "/items", "", true},
    {"nav-packs", "system", "系统", "充值套餐", "", "/packs", "", true},
    {"nav-admins", "system", "系统", "账号管理", "", "/admins", "", true},
    {"nav-members", "member", "会员", "会员管理", "", "/members", "Ctrl+2", false},
    {"open-member-create", "member", "会员", "新增会员", "", "/members?action=create", "", false},
    {"open-recharge", "member", "会员", "会员充值", "", "/recharge", "Ctrl+6", false},
    {"open-withdrawal", "member", "会员", "会员提现", "", "/withdrawal", "", false},
    {"nav-levels", "member", "会员", "会员等级", "", "/levels", "", true},
    {"nav-employees", "employee", "员工", "员工管理", "", "/employees", "", true},
    {"nav-employee-levels", "employee", "员工", "职级管理", "", "/employee-levels", "", true},
    {"nav-commission-stats", "employee", "员工", "提成汇总", "", "/commission-stats", "", true},
    {"nav-commission-presets", "employee", "员工", "提成预设", "", "/commission-presets", "", true},
    {"nav-timed-services", "timed-service", "计时服务", "服务列表", "", "/timed-services", "", false},
    {"nav-timed-service-tables", "timed-service", "计时服务", "桌台管理", "", "/timed-service-tables", "", true},
    {"nav-timed-service-templates", "timed-service", "计时服务", "计费方案", "", "/timed-service-templates", "", true},
    {"open-times-card", "times-card", "计次卡", "开卡", "计次卡 · 开卡", "/times-card-open", "", false},
    {"nav-times-cards", "times-card", "计次卡", "计次卡管理", "", "/times-cards", "", true},
    {"nav-times-card-templates", "times-card", "计次卡", "卡种管理", "计次卡 · 卡种管理", "/times-card-templates", "", true},
    {"nav-bills", "flow", "流水", "消费账单", "", "/bills", "Ctrl+4", false},
    {"nav-recharge-records", "flow", "流水", "充值记录", "", "/recharge-records", "Ctrl+5", false},
    {"nav-withdrawal-records", "flow", "流水", "提现记录", "", "/withdrawal-records", "Ctrl+7", false},
    {"nav-trade-records", "flow", "流水", "交易记录", "", "/trade-records", "Ctrl+8", false},
    {"nav-cash-stats", "stats", "统计", "收支统计", "", "/cash-stats", "", true},
    {"nav-balance-stats", "stats", "统计", "余额统计", "", "/balance-stats", "", true},
    {"nav-about", "about", "关于", "软件信息", "", "/about", "", false},
    {"nav-agreement", "about", "关于", "服务协议", "", "/agreement", "", false},
    {"nav-privacy", "about", "关于", "隐私政策", "", "/privacy", "", false},
}};

// The configuration value holding the operator's overrides: action id to
// accelerator text; an empty text takes a default away.
inline constexpr std::string_view kMenuShortcutConfigKey = infra::config::keys::ShortcutMenu.path;

// Action id → accelerator text.
using ShortcutMap = std::map<std::string, std::string, std::less<>>;

const MenuShortcutAction* FindMenuShortcutAction(std::string_view id);

// Without a session only the "about" rows; manager-only rows for managers only.
bool MenuActionVisible(const MenuShortcutAction& action, MenuRole role);
std::vector<MenuShortcutAction> VisibleMenuShortcutActions(MenuRole role);

// The stored overrides in canonical form. An unusable stored text is dropped
// with a warning, so that the row's default applies.
ShortcutMap ReadMenuShortcutOverrides(const infra::config::Config& cfg, const infra::logger::Logger& log);

// The accelerators a menu for `role` carries: the override when there is one
// (even an empty one), else the default. When two rows end up on one
// combination the earlier row keeps it and the later one gets none (logged).
ShortcutMap MenuAccelerators(MenuRole role, const ShortcutMap& overrides, const infra::logger::Logger& log);

// One item of a save as the operator entered it.
struct MenuShortcutValue {
    std::string ID;
    std::string Accelerator;
};

// One problem found in a save, for the row `ID`.
struct MenuShortcutIssue {
    std::string ID;
    std::string Message;
    bool operator==(const MenuShortcutIssue&) const = default;
};

struct MenuShortcutMerge {
    ShortcutMap overrides;                  // the new value of shortcut.menu
    std::vector<MenuShortcutIssue> issues;  // empty when the save is acceptable
};

inline constexpr std::string_view kMenuIssueUnknown = "这个菜单项不存在，请刷新后重试。";
inline constexpr std::string_view kMenuIssueTwice = "同一个菜单项出现了两次，请刷新后重试。";
inline constexpr std::string_view kMenuIssueInvalid =
    "这个组合用不了，请换一个：要和 Ctrl / Alt / Shift 一起按，或改用 F 功能键。";

// Merges a save into the stored overrides (as read, not normalised) and checks
// it: unknown rows, rows given twice, unusable combinations, and rows of this
// save that share a combination with another row `visible` to the saving
// account. The map keeps only rows that differ from their default. No side
// effects.
MenuShortcutMerge MergeMenuShortcutOverrides(const ShortcutMap& stored, const std::vector<MenuShortcutValue>& submitted,
                                             std::span<const MenuShortcutAction> visible,
                                             std::span<const MenuShortcutAction> all);

}  // namespace tellam::service
