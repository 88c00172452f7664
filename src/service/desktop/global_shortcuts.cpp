/*
 * Renders a hotkey registration failure as text, Error or JSON, and writes hotkey settings by
 * walking kHotkeyActions, so ids outside that table are ignored.
 */
#include "service/desktop/global_shortcuts.h"

#include <fmt/format.h>

namespace tellam::service {

std::string GlobalShortcutError::Text() const {
    if (!ConflictID.empty()) return fmt::format("{} 与 {} 使用了同一个快捷键 {}", ID, ConflictID, Accelerator);
    return fmt::format("{} 注册失败（{}）：{}", ID, Accelerator, Err.Text());
}

Error GlobalShortcutError::ToError() const { return Error::WithPayload(Text(), *this); }

void to_json(nlohmann::json& j, const GlobalShortcutError& e) {
    j = {{"id", e.ID}, {"accelerator", e.Accelerator}, {"conflictId", e.ConflictID}, {"error", e.Err.Text()}};
}

void WriteGlobalShortcutConfig(infra::config::Config& cfg,
                               const std::map<std::string, std::string, std::less<>>& values) {
    infra::config::Config::StringMap others;
    for (const auto& action : kHotkeyActions) {
        auto it = values.find(action.ID);
        std::string value = it == values.end() ? std::string() : it->second;
        // A standalone key is written even when empty, which overwrites an earlier combination.
        if (!action.StandaloneKey.empty()) {
            cfg.Set(action.StandaloneKey, value);
        } else if (!value.empty()) {
            // An empty value is left out here; since the map is set whole below, omission is what
            // removes an old entry.
            others.emplace(std::string(action.ID), value);
        }
    }
    cfg.Set(kGlobalShortcutConfigKey, others);
}

}  // namespace tellam::service
