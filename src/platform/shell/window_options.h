#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tellam::platform::shell {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Position {
    int x = 0;
    int y = 0;
    bool operator==(const Position&) const = default;
};

struct Rgba {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

// Options of a window being created. `url` is a path of the page bundle
// ("/", "/#/warmup", "/login.html"); the backend serves it from its own origin.
struct WindowOptions {
    std::string name{};  // unique among the open windows; required
    std::string title{};
    int width = 800;
    int height = 600;
    int minWidth = 0;  // 0: no minimum
    int minHeight = 0;
    int maxWidth = 0;  // 0: no maximum
    int maxHeight = 0;
    std::optional<Position> position{};  // where to place it; ignored when `centred`
    bool centred = false;
    bool hidden = true;  // created hidden; Show() makes it visible
    bool frameless = false;
    bool resizable = true;
    bool fileDrop = false;  // report files dropped on the page
    // The page is not fetched at creation but on the first SetURL (its URL
    // stays empty until then): a window that waits hidden leaves the
    // start-up to the one the user sees first.
    bool deferLoad = false;
    Rgba background{};
    std::string url = "/";
};

}  // namespace tellam::platform::shell
