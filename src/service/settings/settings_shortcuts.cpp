/*
 * Reads and saves the global hotkeys and the menu shortcuts, two kinds that share one lock but
 * save in opposite orders. Hotkeys are registered first and written afterwards, so a combination
 * that cannot be registered does not reach the file. Menu shortcuts are written first and reloaded
 * afterwards. Both saves gather the problems of all items before changing anything, and both put
 * the earlier values back into the config when the write fails.
 */
#include "service/settings/settings_shortcuts.h"

#include <set>

#include <fmt/format.h>

#include "base/validation_error.h"

namespace tellam::service {
namespace {

constexpr const char* kUnusableCombination =
    "这个组合用不了，请换一个：要和 Ctrl / Alt / Shift 一起按，或改用 F 功能键。";

// Serves both a clash within one request and one reported by Apply, so the two read the same on
// the screen.
std::string TakenMessage(std::string_view accelerator) {
    return fmt::format("{} 已经用在别的全局快捷键上了，请换一个组合。", accelerator);
}

infra::config::Config::StringMap StringMapOf(const AcceleratorMap& m) { return {m.begin(), m.end()}; }

// A missing ID and one stored as an empty text give the same result, so a hotkey never set and one
// just cleared compare as equal.
std::string ValueOf(const AcceleratorMap& m, const std::string& id) {
    auto it = m.find(id);
    return it == m.end() ? std::string() : it->second;
}

}  // namespace

ShortcutSettingsService::ShortcutSettingsService(std::shared_ptr<infra::config::Config> cfg,
                                                 std::shared_ptr<infra::logger::Logger> log,
                                                 std::shared_ptr<HotkeyApplier> hotkeys,
                                                 std::shared_ptr<MenuShortcutApplier> menu)
    : cfg_(std::move(cfg)),
      log_(log ? std::move(log) : infra::logger::NewDiscard()),
      hotkeys_(std::move(hotkeys)),
      menu_(std::move(menu)) {}

GlobalShortcutSettings ShortcutSettingsService::GetGlobal() const {
    GlobalShortcutSettings out;
    if (!hotkeys_) return out;
    // Taken from the helper and not from the config, because only the helper can report whether a
    // hotkey is registered.
    for (const auto& item : hotkeys_->Items())
        out.Items.push_back({item.ID, item.Label, item.Accelerator, item.Registered});
    return out;
}

Status ShortcutSettingsService::SaveGlobal(const GlobalShortcutSaveRequest& req) {
    if (!hotkeys_) return Fail(ErrAppNotReady);
    // Held from reading the current values until the write is done. Otherwise two saves could
    // start from the same values and the later one would undo the earlier.
    std::lock_guard lock(save_mu_);
    const auto items = hotkeys_->Items();
    const AcceleratorMap current = hotkeys_->Values();
    std::set<std::string, std::less<>> visible;
    AcceleratorMap next;
    for (const auto& item : items) {
        visible.insert(item.ID);
        // Starting from the present values is what lets a request name only some actions: those it
        // leaves out keep their hotkey.
        if (auto it = current.find(item.ID); it != current.end()) next.insert(*it);
    }

    std::vector<base::FieldError> errors;
    std::map<std::string, std::string> takenBy;  // accelerator → action of this request
    for (const auto& item : req.Items) {
        if (!visible.contains(item.ID)) continue;
        auto normalized = hotkeys_->NormalizeAccelerator(item.Accelerator);
        if (!normalized) {
            errors.push_back({"items." + item.ID, kUnusableCombination});
            // Goes on to the next item instead of returning, so one answer lists the problems of
            // the whole request.
            continue;
        }
        // An empty result clears the hotkey. It is not entered in takenBy, so several actions can
        // be cleared at once without clashing.
        if (normalized->empty()) {
            next.erase(item.ID);
            continue;
        }
        // If actions a and b both send Ctrl+K, b finds a here and both fields get the message. The
        // same action sent twice is no clash, and its later value wins. An action outside the
        // request is not compared here.
        if (auto it = takenBy.find(*normalized); it != takenBy.end() && it->second != item.ID) {
            errors.push_back({"items." + item.ID, TakenMessage(*normalized)});
            errors.push_back({"items." + it->second, TakenMessage(*normalized)});
            continue;
        }
        takenBy[*normalized] = item.ID;
        next[item.ID] = *normalized;
    }
    if (!errors.empty()) return Fail(base::ToError({std::move(errors)}));

    std::set<std::string, std::less<>> unchanged;
    // Compares old and new values for each visible action, so Apply is told which ones this save
    // leaves alone.
    for (const auto& id : visible)
        if (ValueOf(next, id) == ValueOf(current, id)) unchanged.insert(id);

    if (auto applied = hotkeys_->Apply(next, unchanged); !applied) {
        const auto* failure = applied.error().As<GlobalShortcutError>();
        // Only an error that names a hotkey can be tied to a field; other errors go back to the
        // caller as they are.
        if (!failure) return applied;
        log_->Warn("全局快捷键注册失败，本次未保存", {{"action", failure->ID},
                                                     {"accelerator", failure->Accelerator},
                                                     {"error", applied.error()}});
        std::string message =
            failure->ConflictID.empty()
                ? fmt::format("{} 用不了：多半是被电脑上别的软件占着，请换一个组合。", failure->Accelerator)
                : TakenMessage(failure->Accelerator);
        return Fail(base::SingleFieldError("items." + failure->ID, std::move(message)));
    }

    hotkeys_->WriteConfig(*cfg_, next);
    if (auto written = cfg_->Save(); !written) {
        // WriteConfig has already changed the values in memory, so a failed Save must undo that as
        // well as the registration. The empty set marks no hotkey as unchanged. If registering the
        // old ones fails too, that is only logged and the caller still gets the write error.
        hotkeys_->WriteConfig(*cfg_, current);
        if (auto back = hotkeys_->Apply(current, {}); !back)
            log_->Warn("全局快捷键回滚失败", {{"error", back.error()}});
        return written;
    }
    return Ok();
}

Status ShortcutSettingsService::SetCapture(bool on) {
    if (!menu_) return Fail(ErrAppNotReady);
    return menu_->SetAcceleratorCapture(on);
}

Result<MenuShortcutSettings> ShortcutSettingsService::GetMenu() const {
    if (!menu_) return Fail(ErrAppNotReady);
    auto actions = TL_TRY(menu_->CurrentActions());
    auto overrides = TL_TRY(menu_->CurrentOverrides());
    MenuShortcutSettings out;
    for (const auto& a : actions) {
        // The presence of an override decides, not its content, so an action whose shortcut was
        // emptied does not fall back to its default.
        auto it = overrides.find(a.ID);
        out.Items.push_back({std::string(a.ID), std::string(a.Group), std::string(a.GroupLabel),
                             std::string(a.DisplayLabel()),
                             it != overrides.end() ? it->second : std::string(a.DefaultAccelerator),
                             std::string(a.DefaultAccelerator)});
    }
    return out;
}

Status ShortcutSettingsService::SaveMenu(const MenuShortcutSaveRequest& req) {
    if (!menu_) return Fail(ErrAppNotReady);
    std::lock_guard lock(save_mu_);
    auto visible = TL_TRY(menu_->CurrentActions());
    const auto table = menu_->ActionTable();
    const auto storedMap = cfg_->Get(infra::config::keys::ShortcutMenu);
    // Kept for two uses: the base that the request is merged into, and the value put back if the
    // write fails.
    const AcceleratorMap stored(storedMap.begin(), storedMap.end());

    std::vector<MenuShortcutValue> values;
    values.reserve(req.Items.size());
    for (const auto& item : req.Items) values.push_back({item.ID, item.Accelerator});
    auto merged = menu_->Merge(stored, values, visible, table);
    if (!merged.issues.empty()) {
        std::vector<base::FieldError> errors;
        for (auto& issue : merged.issues) errors.push_back({"menu." + issue.ID, std::move(issue.Message)});
        return Fail(base::ToError({std::move(errors)}));
    }

    logCrossKindShortcutConflicts(req.Items);

    if (auto written = cfg_->SaveGroup({{infra::config::keys::ShortcutMenu, StringMapOf(merged.overrides)}}); !written) {
        // Puts the earlier overrides back in the config held in memory, so later reads do not see
        // values the file never received.
        cfg_->Set(infra::config::keys::ShortcutMenu, StringMapOf(stored));
        return written;
    }
    // The overrides are already written by now, so a failure to end capture is logged and does not
    // fail the save, and the reload still takes place.
    if (auto ended = menu_->SetAcceleratorCapture(false); !ended)
        log_->Warn("结束菜单快捷键录制态失败", {{"error", ended.error()}});
    menu_->ReloadShortcuts();
    return Ok();
}

// A menu accelerator that equals a global hotkey or the checkout key is only
// logged: the save goes through all the same.
void ShortcutSettingsService::logCrossKindShortcutConflicts(const std::vector<MenuShortcutSaveItem>& items) const {
    const AcceleratorMap globals = hotkeys_ ? hotkeys_->Values() : AcceleratorMap{};
    // Normalised accelerators are compared with "Enter" or "Ctrl+Enter", not with the lower-case
    // config text. A stored value other than "enter" counts as Ctrl+Enter, the same fallback
    // GetShortcut uses.
    const std::string checkout =
        cfg_->Get(infra::config::keys::ShortcutCheckout) == kCheckoutShortcutEnter ? "Enter" : "Ctrl+Enter";
    for (const auto& item : items) {
        // Without the hotkey helper nothing can be normalised, so each item is skipped and the
        // checkout key is not compared either. Unusable and empty accelerators are skipped too.
        auto normalized = hotkeys_ ? hotkeys_->NormalizeAccelerator(item.Accelerator) : std::nullopt;
        if (!normalized || normalized->empty()) continue;
        bool clashed = false;
        for (const auto& [action, accelerator] : globals) {
            if (accelerator != *normalized) continue;
            log_->Warn("菜单快捷键与全局快捷键相同",
                       {{"action", item.ID}, {"globalAction", action}, {"accelerator", *normalized}});
            clashed = true;
            break;
        }
        // Tried only when no global hotkey matched, so an item logs at most one warning.
        if (!clashed && *normalized == checkout)
            log_->Warn("菜单快捷键与结账快捷键相同", {{"action", item.ID}, {"accelerator", *normalized}});
    }
}

}  // namespace tellam::service
