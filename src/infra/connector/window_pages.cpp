/*
 * Looks up the fixed tables of pages, tabs, aliases and colours by linear search and joins their
 * keys into text. Matching is exact, case included. The pointers returned lead into constant
 * tables, so they stay valid and nobody frees them.
 */
#include "infra/connector/window_pages.h"

#include <algorithm>

namespace tellam::infra::connector {

const MainPage* FindMainPage(std::string_view key) {
    auto it = std::ranges::find(kMainPages, key, &MainPage::key);
    return it == kMainPages.end() ? nullptr : &*it;
}

const SettingsTab* FindSettingsTab(std::string_view key) {
    auto it = std::ranges::find(kSettingsTabs, key, &SettingsTab::key);
    return it == kSettingsTabs.end() ? nullptr : &*it;
}

const SettingsTabAlias* FindSettingsTabAlias(std::string_view alias) {
    auto it = std::ranges::find(kSettingsTabAliases, alias, &SettingsTabAlias::alias);
    return it == kSettingsTabAliases.end() ? nullptr : &*it;
}

bool IsColorKey(std::string_view key) { return std::ranges::find(kColorKeys, key) != kColorKeys.end(); }

std::optional<ResolvedTab> ResolveSettingsTab(std::string_view name) {
    // A tab's own key wins over an alias. "wechat" is no tab key, so it resolves through its alias
    // to the "external" tab, and the alias is returned as well.
    if (const SettingsTab* tab = FindSettingsTab(name)) return ResolvedTab{tab, nullptr};
    if (const SettingsTabAlias* alias = FindSettingsTabAlias(name)) {
        if (const SettingsTab* tab = FindSettingsTab(alias->tab)) return ResolvedTab{tab, alias};
    }
    return std::nullopt;
}

std::string JoinPageKeys(std::string_view sep, bool describedOnly) {
    std::string out;
    for (const MainPage& p : kMainPages) {
        if (describedOnly && !p.described) continue;
        // Testing the output, not the index, keeps skipped pages from leaving a stray separator.
        if (!out.empty()) out += sep;
        out += p.key;
    }
    return out;
}

std::string JoinTabKeys(std::string_view sep) {
    std::string out;
    for (const SettingsTab& t : kSettingsTabs) {
        if (!out.empty()) out += sep;
        out += t.key;
    }
    return out;
}

}  // namespace tellam::infra::connector
