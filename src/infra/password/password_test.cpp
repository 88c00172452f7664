/*
 * Checks hashing and verifying against each other, and verifying against a hash made directly with
 * crypt_rn. The tests that call HashPassword take the process-wide cost as they find it. Refusals
 * are covered for wrong passwords and for malformed hashes.
 */
#include "infra/password/password.h"

#include <crypt.h>
#include <gtest/gtest.h>

namespace tellam::infra::password {
namespace {

TEST(PasswordTest, HashVerifiesOnlyTheSamePassword) {
    auto hash = HashPassword("907158");
    ASSERT_TRUE(hash) << hash.error().Text();
    // Position 0 means the hash starts with this prefix; the 10 holds only while SetCostForTests
    // has not set another cost.
    EXPECT_EQ(hash->rfind("$2b$10$", 0), 0u) << *hash;
    EXPECT_TRUE(VerifyPassword(*hash, "907158"));
    EXPECT_FALSE(VerifyPassword(*hash, "907159"));
    EXPECT_FALSE(VerifyPassword(*hash, ""));
}

TEST(PasswordTest, EachHashHasItsOwnSalt) {
    auto a = HashPassword("secret1"), b = HashPassword("secret1");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
}

TEST(PasswordTest, OlderPrefixVerifies) {
    // Hashes written by older programs carry "$2a$".
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    ASSERT_NE(crypt_gensalt_rn("$2a$", 4, nullptr, 0, setting, sizeof setting), nullptr);
    crypt_data data{};
    const char* hash = crypt_rn("password", setting, &data, sizeof data);
    ASSERT_TRUE(hash != nullptr && hash[0] == '$');
    EXPECT_TRUE(VerifyPassword(hash, "password"));
    EXPECT_FALSE(VerifyPassword(hash, "Password"));
}

TEST(PasswordTest, MalformedHashesNeverMatch) {
    // The third entry equals the password, so a bare text comparison would accept it.
    for (const char* bad : {"", "*0", "plain-text", "$2b$10$short"}) {
        EXPECT_FALSE(VerifyPassword(bad, "plain-text")) << bad;
    }
}

}  // namespace
}  // namespace tellam::infra::password
