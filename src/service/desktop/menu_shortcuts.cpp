/*
 * Turns the static table of menu rows plus stored overrides into the accelerators for one role,
 * and checks edits to those overrides. Reading goes from the configuration through
 * ReadMenuShortcutOverrides to MenuAccelerators, which settles duplicates by table order. Saving
 * goes through MergeMenuShortcutOverrides, which reports duplicates instead. Both paths rely on
 * canonical text, because combinations are compared as plain strings.
 */
#include "service/desktop/menu_shortcuts.h"

#include <set>

#include <fmt/format.h>

#include "service/desktop/normalize_accelerator.h"

namespace tellam::service {

MenuRole MenuRoleOf(const std::optional<infra::session::Session>& current) {
    if (!current) return MenuRole::Nobody;
    return current->Role == "manager" ? MenuRole::Manager : MenuRole::Cashier;
}

const MenuShortcutAction* FindMenuShortcutAction(std::string_view id) {
    // Built once, on the first call. The stored pointers and string_view keys stay valid because
    // they refer to the constexpr table.
    static const auto index = [] {
        std::map<std::string_view, const MenuShortcutAction*, std::less<>> m;
        for (const auto& a : kMenuShortcutActions) m.emplace(a.ID, &a);
        return m;
    }();
    auto it = index.find(id);
    return it == index.end() ? nullptr : it->second;
}

bool MenuActionVisible(const MenuShortcutAction& action, MenuRole role) {
    if (role == MenuRole::Nobody && action.Group != "about") return false;
    return !action.ManagerOnly || role == MenuRole::Manager;
}

std::vector<MenuShortcutAction> VisibleMenuShortcutActions(MenuRole role) {
    std::vector<MenuShortcutAction> out;
    for (const auto& a : kMenuShortcutActions) {
        if (MenuActionVisible(a, role)) out.push_back(a);
    }
    return out;
}

ShortcutMap ReadMenuShortcutOverrides(const infra::config::Config& cfg, const infra::logger::Logger& log) {
    ShortcutMap out;
    for (const auto& [id, value] : cfg.GetStringMap(kMenuShortcutConfigKey)) {
        // Empty text normalises to an empty string, not to nullopt, so an override that takes a
        // default away passes this test and is kept.
        if (auto normalized = NormalizeAccelerator(value)) {
            out[id] = *normalized;
        } else {
            log.Warn("菜单快捷键配置值不受支持，已按默认处理", {{"action", id}, {"value", value}});
        }
    }
    return out;
}

namespace {

std::string EffectiveAccelerator(const MenuShortcutAction& row, const ShortcutMap& overrides) {
    // Presence decides, not content: an empty override must win over the default, or a shortcut
    // could not be switched off.
    auto it = overrides.find(row.ID);
    return it != overrides.end() ? it->second : std::string(row.DefaultAccelerator);
}

}  // namespace

ShortcutMap MenuAccelerators(MenuRole role, const ShortcutMap& overrides, const infra::logger::Logger& log) {
    ShortcutMap out;
    // The "about" rows are visible without a session, yet even an override on one of them yields
    // no accelerator here.
    if (role == MenuRole::Nobody) return out;
    std::map<std::string, std::string_view, std::less<>> taken;  // accelerator → row id
    for (const auto& row : kMenuShortcutActions) {
        if (row.ManagerOnly && role != MenuRole::Manager) continue;
        std::string accel = EffectiveAccelerator(row, overrides);
        if (accel.empty()) continue;
        if (auto it = taken.find(accel); it != taken.end()) {
            log.Warn("菜单快捷键重复，已忽略后者",
                     {{"accelerator", accel}, {"kept", std::string(it->second)}, {"ignored", std::string(row.ID)}});
            continue;
        }
        // The copy into `taken` has to come before accel is moved into the result.
        taken.emplace(accel, row.ID);
        out.emplace(std::string(row.ID), std::move(accel));
    }
    return out;
}

MenuShortcutMerge MergeMenuShortcutOverrides(const ShortcutMap& stored, const std::vector<MenuShortcutValue>& submitted,
                                             std::span<const MenuShortcutAction> visible,
                                             std::span<const MenuShortcutAction> all) {
    auto find_row = [&](std::string_view id) -> const MenuShortcutAction* {
        for (const auto& row : all) {
            if (row.ID == id) return &row;
        }
        return nullptr;
    };

    MenuShortcutMerge out;
    for (const auto& [id, value] : stored) {
        // Stored ids without a row and unusable texts are dropped silently, so the next save
        // cleans them out of the configuration.
        if (find_row(id) == nullptr) continue;
        if (auto normalized = NormalizeAccelerator(value)) out.overrides[id] = *normalized;
    }

    std::set<std::string, std::less<>> accepted;
    for (const auto& item : submitted) {
        const MenuShortcutAction* row = find_row(item.ID);
        if (row == nullptr) {
            out.issues.push_back({item.ID, std::string(kMenuIssueUnknown)});
            continue;
        }
        if (accepted.contains(item.ID)) {
            out.issues.push_back({item.ID, std::string(kMenuIssueTwice)});
            continue;
        }
        auto normalized = NormalizeAccelerator(item.Accelerator);
        if (!normalized) {
            out.issues.push_back({item.ID, std::string(kMenuIssueInvalid)});
            continue;
        }
        // An item counts as accepted only once its text is valid. After an invalid first entry, a
        // second entry for the same id is therefore still judged on its own text and not reported
        // as given twice.
        accepted.insert(item.ID);
        // Covers rows without a default too: "" for nav-items equals its empty default and erases
        // the entry, while "" for nav-dashboard differs from "Ctrl+1" and is stored.
        if (*normalized == row->DefaultAccelerator) {
            out.overrides.erase(item.ID);
        } else {
            out.overrides[item.ID] = *normalized;
        }
    }

    // Rows of the same combination, in table order (the visible rows keep it).
    std::map<std::string, std::vector<const MenuShortcutAction*>> groups;
    // The map sorts by accelerator text, so this list remembers the order in which combinations
    // first appear in the table, and the issues follow it.
    std::vector<std::string> group_order;
    for (const auto& row : visible) {
        std::string accel = EffectiveAccelerator(row, out.overrides);
        if (accel.empty()) continue;
        auto& members = groups[accel];
        if (members.empty()) group_order.push_back(accel);
        members.push_back(&row);
    }
    for (const auto& accel : group_order) {
        const auto& members = groups[accel];
        if (members.size() < 2) continue;
        for (const auto* row : members) {
            // Only rows of this save are reported; a clash between two rows the operator did not
            // submit does not block it.
            if (!accepted.contains(row->ID)) continue;
            std::vector<std::string_view> others;
            for (const auto* other : members) {
                if (other != row) others.push_back(other->DisplayLabel());
            }
            // A group has at least two members here, so others[0] exists. Three rows on F2 give
            // each message the first other label followed by " 等".
            std::string names = others.size() == 1 ? std::string(others[0]) : std::string(others[0]) + " 等";
            out.issues.push_back(
                {std::string(row->ID), fmt::format("和「{}」用了同一个快捷键（{}），请换一个。", names, accel)});
        }
    }
    return out;
}

}  // namespace tellam::service
