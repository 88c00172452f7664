/*
 * Creates random login tokens and checks a presented token against a stored hash. Both the token
 * and its digest pass through the same hex encoding, so hashes are compared as text.
 */
#include "infra/session/restore_token.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>

namespace tellam::infra::session {

namespace {

std::string Hex(const unsigned char* bytes, size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        // High half first: 0xa7 becomes "a7".
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0f];
    }
    return out;
}

}  // namespace

Result<std::string> NewRestoreToken() {
    std::array<unsigned char, 32> raw{};
    // Any result but 1 means the buffer may not be random, so no token is issued.
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) return Fail("生成登录会话令牌失败");
    return Hex(raw.data(), raw.size());
}

std::string HashRestoreToken(std::string_view token) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int len = 0;
    // An empty string signals failure, which TokenMatchesHash treats as no match.
    if (EVP_Digest(token.data(), token.size(), digest.data(), &len, EVP_sha256(), nullptr) != 1) return {};
    return Hex(digest.data(), len);
}

bool TokenMatchesHash(std::string_view token, std::string_view storedHash) {
    if (token.empty() || storedHash.empty()) return false;
    const std::string hash = HashRestoreToken(token);
    // Equal sizes are required first, because the comparison reads hash.size() bytes from both
    // sides.
    return !hash.empty() && hash.size() == storedHash.size() &&
           CRYPTO_memcmp(hash.data(), storedHash.data(), hash.size()) == 0;
}

}  // namespace tellam::infra::session
