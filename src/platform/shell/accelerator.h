#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tellam::platform::shell {

// A key combination as the shell understands it: modifiers and one main key
// with its canonical name ("A", "5", "F5", "Page Up", "Enter"). The text form
// is the modifiers in the order Ctrl, Alt, Shift, Super and the key, joined
// with "+" ("Ctrl+Shift+F5").
struct Accelerator {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool super = false;
    std::string key;

    std::string ToString() const;
    bool operator==(const Accelerator&) const = default;
};

// Parses a combination leniently: modifier names in any case and with their
// usual synonyms (Control, Option, Win, Cmd, Command), spaces around "+",
// letters in either case. A lone key is accepted (the policy of which
// combinations are allowed belongs to the callers); nullopt for anything
// unknown, a doubled modifier or a missing key.
std::optional<Accelerator> ParseAccelerator(std::string_view text);

}  // namespace tellam::platform::shell
