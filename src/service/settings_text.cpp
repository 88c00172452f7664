/*
 * Trims ASCII and wide blanks from both ends of a view, pass after pass until one removes nothing,
 * because the two kinds can alternate.
 */
#include "service/settings_text.h"

#include <array>

namespace tellam::service {
namespace {

// Each takes several bytes in UTF-8, so it is matched as a whole string and not character by
// character.
constexpr std::array<std::string_view, 2> kWideSpaces{"\u00a0", "\u3000"};

bool AsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string_view TrimSpace(std::string_view text) {
    for (bool trimmed = true; trimmed && !text.empty();) {
        trimmed = false;
        while (!text.empty() && AsciiSpace(text.front())) text.remove_prefix(1), trimmed = true;
        while (!text.empty() && AsciiSpace(text.back())) text.remove_suffix(1), trimmed = true;
        for (auto wide : kWideSpaces) {
            if (text.starts_with(wide)) text.remove_prefix(wide.size()), trimmed = true;
            if (text.ends_with(wide)) text.remove_suffix(wide.size()), trimmed = true;
        }
    }
    return text;
}

}  // namespace tellam::service
