#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tellam::infra::searchkeys {

// The two search keys of a name: the readings of its characters run together
// ("zhangsan") and their first letters ("zs"). Both hold only 0-9 and a-z.
struct Keys {
    std::string full;
    std::string initials;

    bool operator==(const Keys&) const = default;
};

// The search keys of `name`. Han characters contribute their most common
// reading without tone marks (ü written as v); Latin letters and digits pass
// through in lower case; everything else (blanks, punctuation, characters
// without a reading) is dropped. Never fails; invalid UTF-8 is skipped.
Keys Index(std::string_view name);

// The toneless reading of one character ("lv" for 绿), or nullopt when the
// table has none.
std::optional<std::string_view> Reading(char32_t cp);

}  // namespace tellam::infra::searchkeys
