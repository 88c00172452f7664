/*
 * Makes and checks bcrypt hashes through crypt_rn. Hashing builds a setting from prefix, cost and
 * a new salt, while verifying passes the stored hash itself as the setting and compares the result
 * with it. The cost is one process-wide atomic that only hashing reads.
 */
#include "infra/password/password.h"

#include <crypt.h>
#include <openssl/crypto.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

namespace tellam::infra::password {

namespace {

std::atomic<int> g_cost{kCost};

// crypt_rn signals failure by a result starting with '*' (or by NULL).
bool Failed(const char* out) { return out == nullptr || out[0] == '*'; }

}  // namespace

Result<std::string> HashPassword(std::string_view plain) {
    // Texts with a NUL byte would be cut short by the C interface.
    if (plain.find('\0') != std::string_view::npos) return Fail("密码不能包含空字符");
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    const int cost = g_cost.load(std::memory_order_relaxed);
    // Null and 0 for the random bytes make the library draw the salt itself.
    if (crypt_gensalt_rn("$2b$", cost, nullptr, 0, setting, sizeof setting) == nullptr) {
        return Fail(Error::FromErrno("生成密码盐失败", errno));
    }
    auto data = std::make_unique<crypt_data>();
    std::string phrase(plain);
    const char* out = crypt_rn(phrase.c_str(), setting, data.get(), sizeof *data);
    OPENSSL_cleanse(phrase.data(), phrase.size());
    if (Failed(out)) return Fail(Error::FromErrno("密码加密失败", errno));
    // The result points into *data, so it must be copied out before the wipe below.
    std::string hash(out);
    OPENSSL_cleanse(data.get(), sizeof *data);
    return hash;
}

void SetCostForTests(int cost) { g_cost.store(cost, std::memory_order_relaxed); }

bool VerifyPassword(std::string_view hash, std::string_view plain) {
    if (hash.empty() || plain.find('\0') != std::string_view::npos) return false;
    auto data = std::make_unique<crypt_data>();
    std::string phrase(plain), setting(hash);
    const char* out = crypt_rn(phrase.c_str(), setting.c_str(), data.get(), sizeof *data);
    OPENSSL_cleanse(phrase.data(), phrase.size());
    // Equal lengths are required first, so CRYPTO_memcmp stays inside both texts; its time does
    // not depend on where they differ.
    bool ok =
        !Failed(out) && std::strlen(out) == hash.size() && CRYPTO_memcmp(out, hash.data(), hash.size()) == 0;
    OPENSSL_cleanse(data.get(), sizeof *data);
    return ok;
}

}  // namespace tellam::infra::password
