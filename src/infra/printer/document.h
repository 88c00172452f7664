#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One receipt as the byte stream a thermal receipt printer reads: ESC/POS
// commands mixed with GBK text lines, laid out in columns of the receipt font.
namespace tellam::infra::printer {

// Receipt paper in millimetres: 58 mm rolls have 32 columns, 80 mm rolls 48;
// any other width counts as 58.
struct PaperWidth {
    int64_t mm = 58;

    bool Valid() const { return mm == 58 || mm == 80; }
    int Columns() const { return mm == 80 ? 48 : 32; }
    // The width itself when valid, otherwise 58.
    PaperWidth Normalized() const { return Valid() ? *this : PaperWidth{58}; }
};

enum class Alignment : uint8_t { Left = 0, Center = 1, Right = 2 };

// Builds one receipt, one command or line at a time; every writer returns
// the document so calls chain. Used by one caller and thrown away once its
// bytes are taken.
class Document {
public:
    explicit Document(PaperWidth width);

    // ESC @ and FS &: reset the printer and switch it to double-byte (GBK) text.
    Document& Init();
    // ESC a n; a value outside the three alignments is left alignment.
    Document& Align(Alignment a);
    Document& Align(uint8_t raw);
    Document& Bold(bool on);
    // GS ! n, each multiplier clamped to 1..8.
    Document& TextSize(int width, int height);
    Document& DoubleSize(bool on);
    // The text cleaned, in GBK, and a line feed.
    Document& Line(std::string_view text);
    // Line of the two-column row (pairText).
    Document& Pair(std::string_view left, std::string_view right);
    // Line of `c` once per column; a byte that does not print is "-".
    Document& Divider(char c);
    // ESC d n, n clamped to 0..255.
    Document& Feed(int lines);
    // GS V 66 0: feed to the cutter and cut partly.
    Document& Cut();

    const std::string& Bytes() const { return buf_; }
    int Columns() const { return columns_; }

private:
    std::string buf_;
    int columns_;
};

}  // namespace tellam::infra::printer
