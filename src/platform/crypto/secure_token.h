#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"

// The secrets the program hands out (phone sessions and login tickets, keys
// for local clients) and the digests it keeps of them instead.
namespace tellam::platform::crypto {

// `bytes` bytes of the system's secure random source.
[[nodiscard]] Result<std::string> RandomBytes(std::size_t bytes);

// `bytes` random bytes as unpadded base64url (32 bytes: 43 characters), fit
// for a cookie, a query value or a file name without escaping.
[[nodiscard]] Result<std::string> NewToken(std::size_t bytes = 32);

// The SHA-256 digest of `data` as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view data);

// `bytes` as lower-case hexadecimal digits, two a byte.
std::string HexOf(std::string_view bytes);

// PBKDF2 with HMAC-SHA512 (RFC 8018): `length` bytes of key from `password`
// and `salt` after `rounds` rounds.
[[nodiscard]] Result<std::string> Pbkdf2Sha512(std::string_view password, std::string_view salt, int rounds,
                                               std::size_t length);

// Whether two secrets are equal, in a time that does not depend on where
// they differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace tellam::platform::crypto
