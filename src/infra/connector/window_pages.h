#pragma once

// The places the window tools can take the operator to: the pages of the
// main window, the tabs of the settings window and the names of sections
// inside them, and the colour keys of a consume item's card. Fixed data,
// read by the tools and by the desktop opener alike.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tellam::infra::connector {

struct MainPage {
    std::string_view key;
    std::string_view label;
    std::string_view route;
    // Named in the tool's description; the others are accepted all the same.
    bool described = true;
};

inline constexpr std::array<MainPage, 19> kMainPages = {{
    {"dashboard", "工作台", "/dashboard"},
    {"members", "会员管理", "/members"},
    {"bills", "消费账单", "/bills"},
    {"rechargeRecords", "充值记录", "/recharge-records"},
    {"withdrawalRecords", "提现记录", "/withdrawal-records"},
    {"tradeRecords", "交易记录", "/trade-records"},
    {"balanceStats", "余额统计", "/balance-stats"},
    {"timesCards", "计次卡管理", "/times-cards"},
    {"timesCardTemplates", "计次卡卡种", "/times-card-templates"},
    {"timedServices", "计时服务", "/timed-services"},
    {"timedServiceTables", "桌台管理", "/timed-service-tables"},
    {"timedServiceTemplates", "计费方案", "/timed-service-templates"},
    {"items", "消费项目", "/items"},
    {"packs", "充值套餐", "/packs"},
    {"levels", "会员等级", "/levels"},
    {"admins", "账号管理", "/admins"},
    {"employees", "员工管理", "/employees", false},
    {"employeeLevels", "职级管理", "/employee-levels", false},
    {"settings", "系统设置", "/settings"},
}};

struct SettingsTab {
    std::string_view key;
    std::string_view label;
    std::string_view description;  // as the settingsTab schema lists it
    bool superOnly = false;         // account 1 alone may open it
};

inline constexpr std::array<SettingsTab, 9> kSettingsTabs = {{
    {"store", "门店信息", "门店信息"},
    {"prefs", "本机偏好", "本机偏好（外观布局、收银台、启动与托盘、语音播报、软件更新）"},
    {"shortcuts", "快捷键设置", "快捷键设置"},
    {"template", "消息模板", "消息模板"},
    {"print", "小票打印", "小票打印"},
    {"external", "外部接入", "外部接入（微信联动、手机访问、AI 连接器）"},
    {"reminder", "计次卡提醒", "计次卡提醒"},
    {"aftersale", "售后时限", "售后时限", true},
    {"db", "数据备份与恢复", "数据备份与恢复", true},
}};

// A section inside a tab, named directly.
struct SettingsTabAlias {
    std::string_view alias;
    std::string_view tab;
    std::string_view name;
};

inline constexpr std::array<SettingsTabAlias, 8> kSettingsTabAliases = {{
    {"appearance", "prefs", "外观与布局"},
    {"pos", "prefs", "收银台"},
    {"startup", "prefs", "启动与托盘"},
    {"speech", "prefs", "语音播报"},
    {"update", "prefs", "软件更新"},
    {"wechat", "external", "微信联动"},
    {"mobile", "external", "手机访问"},
    {"connector", "external", "AI 连接器"},
}};

inline constexpr std::array<std::string_view, 8> kColorKeys = {"blue",   "cyan",    "green", "lime",
                                                               "purple", "magenta", "red",   "volcano"};

inline constexpr int64_t kMaxFormAmountCents = 10'000'000;
inline constexpr std::size_t kMaxFormNameChars = 100;
inline constexpr std::size_t kMaxRemarkChars = 255;

const MainPage* FindMainPage(std::string_view key);
const SettingsTab* FindSettingsTab(std::string_view key);
const SettingsTabAlias* FindSettingsTabAlias(std::string_view alias);
bool IsColorKey(std::string_view key);

// A requested tab: the tab of that key, else the tab an alias of that name
// lies in (with the alias); nothing when neither exists.
struct ResolvedTab {
    const SettingsTab* tab = nullptr;
    const SettingsTabAlias* alias = nullptr;  // null when named by its own key
};
std::optional<ResolvedTab> ResolveSettingsTab(std::string_view name);

// Every page key in table order, joined by `sep`; with `describedOnly`
// the keys the tool's description names.
std::string JoinPageKeys(std::string_view sep, bool describedOnly = false);
// Every tab key in table order, joined by `sep`.
std::string JoinTabKeys(std::string_view sep);

}  // namespace tellam::infra::connector
