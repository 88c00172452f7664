#include "platform/crypto/secure_token.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fmt/format.h>

#include "base/base64.h"

namespace tellam::platform::crypto {

Result<std::string> RandomBytes(std::size_t bytes) {
    std::string out(bytes, '\0');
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
    std::string hex;
    hex.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

bool SameSecret(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace tellam::platform::crypto
