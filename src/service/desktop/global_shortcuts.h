#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "infra/config/config.h"
#include "infra/validator/schema.h"

// The system-wide hotkeys as the settings see them: which actions there are,
// where their combinations are stored, and what a failed registration says.
// The desktop host registers them; the settings screen lists and saves them.
namespace tellam::service {

inline constexpr std::string_view kBossKeyConfigKey = infra::config::keys::ShortcutBoss.path;
inline constexpr std::string_view kGlobalShortcutConfigKey = infra::config::keys::ShortcutGlobal.path;

// One hotkey action. Its combination lives under `StandaloneKey` when it has
// one, else under "shortcut.global.<ID>".
struct HotkeyActionInfo {
    std::string_view ID;
    std::string_view Label;
    std::string_view StandaloneKey;
};

// Every hotkey action, in the order the settings screen lists them.
inline constexpr std::array<HotkeyActionInfo, 1> kHotkeyActions{{
    {"toggle-main", "切换主界面显示/隐藏", kBossKeyConfigKey},
}};

// What the settings screen shows of one hotkey.
struct GlobalShortcutItem {
    std::string ID;
    std::string Label;
    std::string Accelerator;  // configured, canonical; empty for none
    bool Registered = false;  // held with the system now

    bool operator==(const GlobalShortcutItem&) const = default;
    static constexpr auto Schema() {
        using R = GlobalShortcutItem;
        namespace v = infra::validator;
        return v::Record<R>("GlobalShortcutItem", v::Field("ID", &R::ID, "id"), v::Field("Label", &R::Label, "label"),
                            v::Field("Accelerator", &R::Accelerator, "accelerator"),
                            v::Field("Registered", &R::Registered, "registered"));
    }
};

// A hotkey that could not be registered: taken by another program, or shared
// by two actions (`ConflictID` names the other one). Carried as the payload of
// the Error that a registration returns; `Err` is the cause.
struct GlobalShortcutError {
    std::string ID;
    std::string Accelerator;
    std::string ConflictID;
    Error Err = Error::New("");

    std::string Text() const;
    Error ToError() const;
    const Error& Unwrap() const { return Err; }
};
void to_json(nlohmann::json& j, const GlobalShortcutError& e);

// Puts a save's combinations (action id → accelerator) into the configuration
// (in memory; the caller writes the file): a standalone key per action that
// has one, the rest as the whole map "shortcut.global".
void WriteGlobalShortcutConfig(infra::config::Config& cfg,
                               const std::map<std::string, std::string, std::less<>>& values);

}  // namespace tellam::service
