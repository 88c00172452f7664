/*
 * Encrypts and decrypts short messages through OpenSSL's EVP interface and parses the key they
 * share. Sealing writes nonce, ciphertext and tag into one string, and opening cuts that string at
 * fixed distances from its two ends, so the two functions must agree on the layout. Both sides
 * need the same key and context.
 */
#include "platform/shell/handover_cipher.h"

#include <memory>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace tellam::platform::shell {

namespace {

constexpr int kNonce = 12;
constexpr int kTag = 16;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const auto* U(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

Result<std::string> SealHandover(const HandoverKey& key, std::string_view context, std::string_view plaintext) {
    // GCM adds no padding, so the full size is known beforehand: 5 bytes of plaintext give 12 + 5
    // + 16 = 33.
    std::string out(kNonce + plaintext.size() + kTag, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    // A nonce must not repeat under one key, or GCM loses both secrecy and authentication, so a
    // failed draw ends the call.
    if (RAND_bytes(o, kNonce) != 1) return Fail("生成随机数失败");
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    // The order matters: key and nonce first, then the context, whose null output buffer marks it
    // as authenticated but not encrypted, then the plaintext. The tag can be read only after the
    // final step.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), o) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, U(context), static_cast<int>(context.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), o + kNonce, &len, U(plaintext), static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), o + kNonce + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, o + kNonce + plaintext.size()) != 1) {
        return Fail("加密交接消息失败");
    }
    return out;
}

Result<std::string> OpenHandover(const HandoverKey& key, std::string_view context, std::string_view sealed) {
    // Keeps the subtraction below from wrapping; exactly 28 bytes is valid and opens to an empty
    // text.
    if (sealed.size() < static_cast<std::size_t>(kNonce + kTag)) return Fail("交接消息太短");
    const auto* s = U(sealed);
    std::size_t n = sealed.size() - kNonce - kTag;
    std::string out(n, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    unsigned char tag[kTag];
    std::copy(s + kNonce + n, s + kNonce + n + kTag, tag);
    // The final step compares the tag, so the tag must be set before it. Until then the output
    // holds unverified text, which is why a failure returns only an error.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), s) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, U(context), static_cast<int>(context.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), o, &len, s + kNonce, static_cast<int>(n)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), o + len, &len) != 1) {
        return Fail("交接消息无法解密（密钥不符或内容被改动）");
    }
    return out;
}

Result<HandoverKey> ParseHandoverKey(std::string_view hex) {
    if (hex.size() != 64) return Fail("单实例密钥必须是 64 位十六进制数字");
    HandoverKey key{};
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < 32; ++i) {
        int hi = digit(hex[2 * i]);
        int lo = digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return Fail("单实例密钥必须是 64 位十六进制数字");
        // The first digit is the high half: "aF" gives 10 * 16 + 15 = 175.
        key[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return key;
}

}  // namespace tellam::platform::shell
