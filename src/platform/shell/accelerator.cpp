/*
 * Turns a written key combination into modifier flags plus one canonical key name, and back into
 * text. Parsing splits at each plus sign, takes every part but the last as a modifier and hands
 * the last to the key lookup. Synonyms end in the same flag or name, so combinations written
 * differently compare equal and print alike.
 */
#include "platform/shell/accelerator.h"

#include "base/text.h"

#include <array>
#include <utility>
#include <vector>

namespace tellam::platform::shell {

namespace {


std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Lower-case spelling on the left, canonical name on the right; several spellings may share one
// name, as "esc" and "escape" do.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kNamedKeys{{
    {"tab", "Tab"},
    {"enter", "Enter"},
    {"return", "Enter"},
    {"escape", "Escape"},
    {"esc", "Escape"},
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

std::optional<std::string> MainKey(std::string_view part) {
    std::string low = base::AsciiLower(part);
    for (const auto& [written, canonical] : kNamedKeys) {
        if (low == written) return std::string(canonical);
    }
    // A lone "f" is too short for this branch and is read as a letter below; longer text starting
    // with "f" must be a function key or is refused.
    if (low.size() >= 2 && low[0] == 'f') {
        int n = 0;
        for (std::size_t i = 1; i < low.size(); ++i) {
            if (low[i] < '0' || low[i] > '9') return std::nullopt;
            n = n * 10 + (low[i] - '0');
            // Stopping here keeps a long run of digits from overflowing `n`.
            if (n > 99) return std::nullopt;
        }
        // The test on the first digit refuses "f05", which would otherwise count as 5 and give a
        // second spelling, "F05", for the same key.
        if (n >= 1 && n <= 24 && low[1] != '0') return "F" + low.substr(1);
        return std::nullopt;
    }
    if (low.size() == 1 && ((low[0] >= 'a' && low[0] <= 'z') || (low[0] >= '0' && low[0] <= '9'))) {
        return std::string(1, static_cast<char>(low[0] >= 'a' ? low[0] - 'a' + 'A' : low[0]));
    }
    return std::nullopt;
}

}  // namespace

std::string Accelerator::ToString() const {
    std::string out;
    if (ctrl) out += "Ctrl+";
    if (alt) out += "Alt+";
    if (shift) out += "Shift+";
    if (super) out += "Super+";
    return out + key;
}

std::optional<Accelerator> ParseAccelerator(std::string_view text) {
    std::vector<std::string_view> parts;
    std::string_view rest = text;
    // "Ctrl++" splits into "Ctrl", "" and "", and the empty middle part fails as a modifier. Empty
    // text gives one empty part, which fails as a key.
    for (;;) {
        auto plus = rest.find('+');
        parts.push_back(Trim(rest.substr(0, plus)));
        if (plus == std::string_view::npos) break;
        rest.remove_prefix(plus + 1);
    }
    Accelerator acc;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        std::string m = base::AsciiLower(parts[i]);
        bool* flag = nullptr;
        if (m == "ctrl" || m == "control") flag = &acc.ctrl;
        else if (m == "alt" || m == "option") flag = &acc.alt;
        else if (m == "shift") flag = &acc.shift;
        else if (m == "super" || m == "win" || m == "cmd" || m == "command") flag = &acc.super;
        // A flag already set means a doubled modifier, even through a synonym: "Ctrl+Control+A"
        // stops at the second part.
        if (flag == nullptr || *flag) return std::nullopt;
        *flag = true;
    }
    auto key = MainKey(parts.back());
    if (!key) return std::nullopt;
    acc.key = std::move(*key);
    return acc;
}

}  // namespace tellam::platform::shell
