#pragma once

#include <string_view>

#include "base/error.h"
#include "infra/distribution/info.h"

namespace tellam::infra::distribution {

// Reads the reseller identity a build carries (the build setting
// TELLAM_DISTRIBUTION, an empty text in an ordinary build). It is written as
// "&"-separated key=value pairs with %XX escapes for any byte, which keeps it
// free of quotes and backslashes inside the generated header:
//
//   code=acme&name=%E5%8D%8E%E4%B8%9C%E4%BB%A3%E7%90%86&hideAboutContact=1&meta.region=east
//
// Keys: code (required), name, hideAboutContact (1/true or 0/false) and
// meta.<key> for each further attribute. An empty text gives the empty
// identity; anything unreadable fails.
[[nodiscard]] Result<Info> ParseBuildIdentity(std::string_view text);

}  // namespace tellam::infra::distribution
