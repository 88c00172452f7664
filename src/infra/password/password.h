#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace tellam::infra::password {

// The bcrypt cost of every hash the program writes.
inline constexpr int kCost = 10;

// A bcrypt ("$2b$", cost 10) hash of `plain` with a fresh random salt.
[[nodiscard]] Result<std::string> HashPassword(std::string_view plain);

// Whether `plain` matches `hash`, using the cost and salt the hash carries
// ("$2a$" and "$2b$" hashes both verify). A malformed hash never matches.
bool VerifyPassword(std::string_view hash, std::string_view plain);

}  // namespace tellam::infra::password
