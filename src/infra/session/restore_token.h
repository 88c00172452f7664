#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tellam::infra::session {

// What a session file must show, beside the account it names, to log that
// account in again at the next start: a random token whose hash is kept with
// the account in the (encrypted) database. The file alone, written by hand or
// copied from another installation, or kept from before a logout, names no
// token the database knows.
class RestoreTokens {
public:
    virtual ~RestoreTokens() = default;
    // A new token for the account; its hash replaces any kept before.
    [[nodiscard]] virtual Result<std::string> Issue(uint64_t adminID) = 0;
    // Whether the token is the account's current one.
    [[nodiscard]] virtual Result<bool> Matches(uint64_t adminID, std::string_view token) = 0;
    // Forgets the account's token: no file restores it any longer.
    [[nodiscard]] virtual Status Drop(uint64_t adminID) = 0;
};

// 32 random bytes as 64 lower-case hex digits.
[[nodiscard]] Result<std::string> NewRestoreToken();
// The SHA-256 of the token as 64 lower-case hex digits: what the database keeps.
std::string HashRestoreToken(std::string_view token);
// Whether a token hashes to `storedHash`, compared in constant time.
bool TokenMatchesHash(std::string_view token, std::string_view storedHash);

}  // namespace tellam::infra::session
