#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "infra/logger/logger.h"

namespace tellam::service {

// The one text form in which key combinations are compared, stored and
// applied: the modifiers among "Ctrl", "Alt", "Shift" and "Super" in that
// order, then one main key ("A", "5", "F5", "Page Up"), joined with "+".
// Modifier synonyms (Control, Option, Win, Cmd, Command), any letter case and
// blanks around "+" are accepted. Without a modifier only a function key
// F1-F24 is a combination. An empty or blank text is valid and means none;
// nullopt means the text is no usable combination.
std::optional<std::string> NormalizeAccelerator(std::string_view text);

// For values read from the configuration: an unusable text counts as none,
// with a warning naming it.
std::string NormalizeAcceleratorConfig(std::string_view text, const infra::logger::Logger& log);

}  // namespace tellam::service
