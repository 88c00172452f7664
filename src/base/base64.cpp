/*
 * Decodes padded standard Base64 and encodes unpadded URL Base64. Both shift input into an
 * accumulator and take output from the top of the pending bits. Bits already used stay above them
 * until they are masked off or shifted out of the unsigned value, so the accumulator is never
 * cleared.
 */
#include "base/base64.h"

#include <array>
#include <cstdint>

namespace tellam::base {

namespace {

constexpr std::array<int8_t, 256> DecodeTable() {
    std::array<int8_t, 256> t{};
    // -1 marks each character outside the alphabet. "=" is one of them, which is how padding in
    // the middle of the text is refused.
    t.fill(-1);
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < kAlphabet.size(); ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return t;
}

constexpr auto kDecode = DecodeTable();

}  // namespace

std::optional<std::string> DecodeBase64Std(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    // "TQ==" has two padding characters and leaves 2 symbols, "TWE=" has one and leaves 3. At most
    // two are counted, so in "====" the first one is looked up as a symbol and refused.
    if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    const size_t symbols = text.size() - padding;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < symbols; ++i) {
        const int8_t v = kDecode[static_cast<unsigned char>(text[i])];
        if (v < 0) return std::nullopt;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // In "TWE=", T (19) and W (22) make 12 pending bits: the upper 8 are "M", and 4 wait
            // for the next symbol.
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

std::string EncodeBase64Url(std::string_view data) {
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // The exact unpadded length, rounded up: 1 byte gives 2 symbols, 2 give 3, and 3 give 4.
    out.reserve((data.size() * 4 + 2) / 3);
    uint32_t acc = 0;
    int bits = 0;
    for (unsigned char c : data) {
        acc = (acc << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(acc >> bits) & 0x3F];
        }
    }
    // The last 2 or 4 bits are filled up with zeros on the right. "M" is 01001101: 010011 gives
    // "T", and the remaining 01 becomes 010000, "Q".
    if (bits > 0) out += kAlphabet[(acc << (6 - bits)) & 0x3F];
    return out;
}

}  // namespace tellam::base
