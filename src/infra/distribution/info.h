#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace tellam::infra::distribution {

// A point in time together with the zone offset it was written in, so that
// the binding time reads back exactly as it was recorded.
struct ZonedTime {
    std::chrono::system_clock::time_point Time{};
    std::chrono::minutes Offset{0};

    bool operator==(const ZonedTime&) const = default;
};

// The reseller identity of an installation. An identity is bound exactly
// when Code is not empty.
struct Info {
    std::string Code;
    std::string Name;
    bool HideAboutContact = false;
    std::map<std::string, std::string> Meta;
    std::optional<ZonedTime> BoundAt;
    std::string BoundVersion;

    bool operator==(const Info&) const = default;
};

}  // namespace tellam::infra::distribution
