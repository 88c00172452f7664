/*
 * Turns a written keyboard shortcut into one canonical text, so that equal shortcuts compare equal
 * as strings. NormalizeAccelerator splits the text at "+", looks up every part but the last as a
 * modifier and the last as the main key, then writes the modifiers in a fixed order.
 * NormalizeAcceleratorConfig wraps it for stored settings and replaces a refused value with the
 * empty text.
 */
#include "infra/ui/normalize_accelerator.h"

#include <array>
#include <utility>
#include <vector>

namespace tellam::infra::ui {

namespace {

// Changes ASCII letters only, so the result does not depend on the locale and other bytes pass
// through.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Canonical modifiers in their canonical order; the index is the order.
constexpr std::array<std::string_view, 4> kModifiers{"Ctrl", "Alt", "Shift", "Super"};

// Spellings that share an index are one modifier, so "Ctrl+Control+A" is refused as a repeat.
constexpr std::array<std::pair<std::string_view, int>, 9> kModifierNames{{
    {"ctrl", 0},
    {"control", 0},
    {"alt", 1},
    {"option", 1},
    {"shift", 2},
    {"super", 3},
    {"win", 3},
    {"cmd", 3},
    {"command", 3},
}};

// The left column must be in lower case, because it is compared with lowered input.
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kNamedKeys{{
    {"tab", "Tab"},
    {"enter", "Enter"},
    {"return", "Enter"},
    {"escape", "Escape"},
    {"space", "Space"},
    {"backspace", "Backspace"},
    {"delete", "Delete"},
    {"home", "Home"},
    {"end", "End"},
    {"page up", "Page Up"},
    {"page down", "Page Down"},
    {"left", "Left"},
    {"right", "Right"},
    {"up", "Up"},
    {"down", "Down"},
}};

int ModifierIndex(std::string_view part) {
    std::string low = Lower(part);
    for (const auto& [name, index] : kModifierNames) {
        if (low == name) return index;
    }
    return -1;
}

// "F1".."F24" in any case. The number is written back without leading zeros
// so that one key has one text ("f05" and "F5" must compare equal).
std::optional<std::string> FunctionKey(std::string_view low) {
    // A lone "f" is turned away here and becomes the letter key F in NormalizeMainKey.
    if (low.size() < 2 || low[0] != 'f') return std::nullopt;
    int n = 0;
    for (std::size_t i = 1; i < low.size(); ++i) {
        if (low[i] < '0' || low[i] > '9') return std::nullopt;
        n = n * 10 + (low[i] - '0');
        // Tested at each digit, so a long run of digits cannot overflow `n`.
        if (n > 24) return std::nullopt;
    }
    if (n < 1) return std::nullopt;
    return "F" + std::to_string(n);
}

struct MainKey {
    std::string name;
    // Set for F1 to F24, the keys that may be used without a modifier.
    bool function = false;
};

std::optional<MainKey> NormalizeMainKey(std::string_view part) {
    std::string low = Lower(part);
    for (const auto& [written, canonical] : kNamedKeys) {
        if (low == written) return MainKey{std::string(canonical)};
    }
    if (auto f = FunctionKey(low)) return MainKey{*f, true};
    if (low.size() == 1) {
        char c = low[0];
        if (c >= 'a' && c <= 'z') return MainKey{std::string(1, static_cast<char>(c - 'a' + 'A'))};
        if (c >= '0' && c <= '9') return MainKey{std::string(1, c)};
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> NormalizeAccelerator(std::string_view text) {
    text = Trim(text);
    // Empty input is a valid "no shortcut", distinct from the nullopt of a refused one.
    if (text.empty()) return std::string();

    std::vector<std::string_view> parts;
    for (;;) {
        auto plus = text.find('+');
        auto part = Trim(text.substr(0, plus));
        // Refuses "Ctrl+", "+A" and "Ctrl++A"; the plus key itself therefore cannot be written.
        if (part.empty()) return std::nullopt;
        parts.push_back(part);
        if (plus == std::string_view::npos) break;
        text.remove_prefix(plus + 1);
    }

    std::array<bool, kModifiers.size()> held{};
    bool any_modifier = false;
    // The last part is left out: it must be the main key, so "Ctrl+Alt" fails below.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        int index = ModifierIndex(parts[i]);
        // The sign is tested first because `index` is then used as a subscript.
        if (index < 0 || held[index]) return std::nullopt;
        held[index] = true;
        any_modifier = true;
    }
    auto key = NormalizeMainKey(parts.back());
    if (!key) return std::nullopt;
    if (!any_modifier && !key->function) return std::nullopt;

    std::string out;
    // Written order is lost here: "shift+ctrl+a" gives "Ctrl+Shift+A".
    for (std::size_t i = 0; i < kModifiers.size(); ++i) {
        if (held[i]) {
            out += kModifiers[i];
            out += '+';
        }
    }
    return out + key->name;
}

std::string NormalizeAcceleratorConfig(std::string_view text, const logger::Logger& log) {
    if (auto normalized = NormalizeAccelerator(text)) return *normalized;
    log.Warn("快捷键配置值不受支持，已按未启用处理", {{"value", std::string(text)}});
    return {};
}

}  // namespace tellam::infra::ui
