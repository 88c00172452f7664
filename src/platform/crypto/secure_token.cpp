/*
 * Wraps OpenSSL for random tokens, digests, key derivation and comparison, carrying raw bytes in
 * strings. NewToken encodes what RandomBytes returns, and Sha256Hex passes its digest through
 * HexOf.
 */
#include "platform/crypto/secure_token.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "base/base64.h"

namespace tellam::platform::crypto {

Result<std::string> RandomBytes(std::size_t bytes) {
    std::string out(bytes, '\0');
    // RAND_bytes reports success with 1; any other result becomes an error instead of handing out
    // the zero-filled buffer. A request for zero bytes skips the call and gives an empty string.
    if (bytes > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(bytes)) != 1) {
        return Fail("系统安全随机数源不可用");
    }
    return out;
}

Result<std::string> NewToken(std::size_t bytes) {
    auto raw = TL_TRY(RandomBytes(bytes));
    return base::EncodeBase64Url(raw);
}

std::string Sha256Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha256(), nullptr);
    return HexOf(std::string_view(reinterpret_cast<const char*>(digest), len));
}

std::string HexOf(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // Unsigned, so that a byte of 0x80 or more does not turn into a negative index; 0xAF gives
    // "a", then "f".
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0x0f];
    }
    return hex;
}

Result<std::string> Pbkdf2Sha512(std::string_view password, std::string_view salt, int rounds, std::size_t length) {
    std::string out(length, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), rounds,
                          EVP_sha512(), static_cast<int>(length), reinterpret_cast<unsigned char*>(out.data())) != 1) {
        return Fail("派生密钥失败");
    }
    return out;
}

bool SameSecret(std::string_view a, std::string_view b) {
    // The sizes must match first, since CRYPTO_memcmp reads a.size() bytes from both; a difference
    // in length therefore returns early.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace tellam::platform::crypto
