#include "infra/sqlite/passphrase.h"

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

std::string Redact(std::string text) {
    const std::string& key = Passphrase();
    for (size_t pos = text.find(key); pos != std::string::npos; pos = text.find(key, pos)) {
        text.replace(pos, key.size(), "***");
    }
    return text;
}

Error Redact(const Error& err) {
    // The masked copy drops the cause chain, which may hold the key too; the
    // engine's words, where a key would most likely appear, are kept masked.
    if (err.LogText().find(Passphrase()) == std::string::npos) return err;
    const std::string details = err.Details();
    if (details.empty()) return Error::New(Redact(err.Text()));
    return Error::WithDetail(Redact(err.Text()), Redact(details));
}

}  // namespace tellam::infra::sqlite
