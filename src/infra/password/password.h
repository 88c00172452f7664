#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace tellam::infra::password {

// The bcrypt cost of every hash the program writes.
inline constexpr int kCost = 10;

// A bcrypt ("$2b$", cost kCost) hash of `plain` with a fresh random salt.
[[nodiscard]] Result<std::string> HashPassword(std::string_view plain);

// For test programs only (src/testing/main): the cost HashPassword writes
// from now on. A hash carries its cost, so verifying is the same at any;
// at cost 10 a tenth of the unit tests' processor time went to hashing
// the passwords of the accounts they make.
void SetCostForTests(int cost);

// Whether `plain` matches `hash`, using the cost and salt the hash carries
// ("$2a$" and "$2b$" hashes both verify). A malformed hash never matches.
bool VerifyPassword(std::string_view hash, std::string_view plain);

}  // namespace tellam::infra::password
