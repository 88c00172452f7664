#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tellam::platform::shell {

using HandoverKey = std::array<unsigned char, 32>;

// AES-256-GCM sealing of the single-instance hand-over message: a fresh
// 12-byte nonce, the ciphertext and the 16-byte tag; `context` (the
// application id) is authenticated with it, so a message made for another
// program does not open.
[[nodiscard]] Result<std::string> SealHandover(const HandoverKey& key, std::string_view context,
                                               std::string_view plaintext);
[[nodiscard]] Result<std::string> OpenHandover(const HandoverKey& key, std::string_view context,
                                               std::string_view sealed);

// Parses 64 hexadecimal digits into a key.
[[nodiscard]] Result<HandoverKey> ParseHandoverKey(std::string_view hex);

}  // namespace tellam::platform::shell
