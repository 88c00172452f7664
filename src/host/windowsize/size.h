#pragma once

#include <nlohmann/json.hpp>

namespace tellam::host::windowsize {

// A window's normal size in pixels.
struct Size {
    int Width = 0;
    int Height = 0;
    bool operator==(const Size&) const = default;
};

// {"width": …, "height": …}. Decoding refuses anything but whole numbers
// that fit; a missing member or null stays 0.
void to_json(nlohmann::ordered_json& j, const Size& s);
void to_json(nlohmann::json& j, const Size& s);
void from_json(const nlohmann::json& j, Size& s);

}  // namespace tellam::host::windowsize
