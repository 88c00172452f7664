#pragma once

#include <string>

namespace tellam::infra::windowpool {

// One window of the pool, as its window list shows it.
struct Popup {
    std::string Name;
    std::string Title;
    bool operator==(const Popup&) const = default;
};

}  // namespace tellam::infra::windowpool
