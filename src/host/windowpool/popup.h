#pragma once

#include <string>

namespace tellam::host::windowpool {

// One window of the pool, as its window list shows it.
struct Popup {
    std::string Name;
    std::string Title;
    bool operator==(const Popup&) const = default;
};

}  // namespace tellam::host::windowpool
