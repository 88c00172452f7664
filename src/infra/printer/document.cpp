/*
 * Appends printer commands and encoded text to one byte buffer in call order. Command arguments
 * are forced into range before they become a byte. Pair and Divider build a row from the column
 * count fixed at construction and hand it to Line, which cleans the text before encoding it.
 */
#include "infra/printer/document.h"

#include <algorithm>

#include "infra/printer/receipt_text.h"

namespace tellam::infra::printer {

namespace {

char Byte(int v) { return static_cast<char>(static_cast<unsigned char>(v)); }

}  // namespace

Document::Document(PaperWidth width) : columns_(width.Normalized().Columns()) { buf_.reserve(512); }

Document& Document::Init() {
    buf_ += "\x1b\x40\x1c\x26";
    return *this;
}

Document& Document::Align(Alignment a) { return Align(static_cast<uint8_t>(a)); }

Document& Document::Align(uint8_t raw) {
    const int n = raw == 1 ? 1 : raw == 2 ? 2 : 0;
    buf_ += "\x1b\x61";
    buf_ += Byte(n);
    return *this;
}

Document& Document::Bold(bool on) {
    buf_ += "\x1b\x45";
    buf_ += Byte(on ? 1 : 0);
    return *this;
}

Document& Document::TextSize(int width, int height) {
    width = std::clamp(width, 1, 8);
    height = std::clamp(height, 1, 8);
    buf_ += "\x1d\x21";
    // Width less one fills the high four bits and height less one the low four: 2 by 2 gives 16 +
    // 1 = 0x11.
    buf_ += Byte((width - 1) * 16 + (height - 1));
    return *this;
}

Document& Document::DoubleSize(bool on) { return on ? TextSize(2, 2) : TextSize(1, 1); }

Document& Document::Line(std::string_view text) {
    buf_ += EncodeGBK(Sanitize(text));
    buf_ += '\n';
    return *this;
}

Document& Document::Pair(std::string_view left, std::string_view right) {
    return Line(pairText(left, right, columns_));
}

Document& Document::Divider(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Sanitize would drop most control characters and leave the row empty.
    if (u < 0x20 || u > 0x7E) c = '-';
    return Line(std::string(static_cast<std::size_t>(columns_), c));
}

Document& Document::Feed(int lines) {
    buf_ += "\x1b\x64";
    buf_ += Byte(std::clamp(lines, 0, 255));
    return *this;
}

Document& Document::Cut() {
    // The explicit length keeps the final NUL, which a bare literal would lose.
    buf_ += std::string("\x1d\x56\x42\x00", 4);
    return *this;
}

}  // namespace tellam::infra::printer
