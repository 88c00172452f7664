#include "infra/sqlite/passphrase.h"

#include <cctype>
#include <cstdint>

#include "tellam/db_key.h"

namespace tellam::infra::sqlite {

std::string decodePassphrase(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        acc = (acc << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(acc >> bits) & 0x3f];
        }
    }
    if (bits > 0) out += kAlphabet[(acc << (6 - bits)) & 0x3f];
    return out;
}

const std::string& Passphrase() {
    static const std::string key = [] {
        std::string raw(32, '\0');
        for (size_t i = 0; i < raw.size(); ++i) {
            raw[i] = static_cast<char>(build::kDBKeyTableA[i] ^ build::kDBKeyTableB[i]);
        }
        return decodePassphrase(raw);
    }();
    return key;
}

namespace {

// Where a page key given to the engine ("raw:" and its hexadecimal digits)
// begins in `text`; npos when none does.
size_t FindRawKey(std::string_view text, size_t from = 0) {
    return text.find(kRawKeyPrefix, from);
}

}  // namespace

std::string Redact(std::string text) {
    const std::string& key = Passphrase();
    for (size_t pos = text.find(key); pos != std::string::npos; pos = text.find(key, pos)) {
        text.replace(pos, key.size(), "***");
    }
    for (size_t pos = FindRawKey(text); pos != std::string::npos; pos = FindRawKey(text, pos + 1)) {
        size_t end = pos + kRawKeyPrefix.size();
        while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end])) != 0) ++end;
        text.replace(pos, end - pos, "***");
    }
    return text;
}

Error Redact(const Error& err) {
    // The masked copy drops the cause chain, which may hold the key too; the
    // engine's words, where a key would most likely appear, are kept masked.
    const std::string all = err.LogText();
    if (all.find(Passphrase()) == std::string::npos && FindRawKey(all) == std::string::npos) return err;
    const std::string details = err.Details();
    if (details.empty()) return Error::New(Redact(err.Text()));
    return Error::WithDetail(Redact(err.Text()), Redact(details));
}

}  // namespace tellam::infra::sqlite
