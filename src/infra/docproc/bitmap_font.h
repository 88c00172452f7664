#pragma once

#include <cstdint>

// The fixed-width bitmap font of the test page: printable ASCII and the
// replacement glyph, each a 7 × 13 cell (ascent 11, descent 2). The table is
// generated at build time from the X11 7x13 font (tools/fixed_font_gen.cpp).
namespace tellam::infra::docproc::font {

inline constexpr int kAdvance = 7;
inline constexpr int kCellHeight = 13;
inline constexpr int kAscent = 11;
inline constexpr int kGlyphCount = 96;  // U+0020..U+007E, then U+FFFD
inline constexpr int kReplacement = 95;

// Row y of a glyph, top of the cell first; bit 6 is the leftmost pixel.
extern const uint8_t kGlyphs[kGlyphCount][kCellHeight];

// The glyph index of a code point: printable ASCII as itself, anything else
// the replacement glyph.
constexpr int GlyphIndex(char32_t cp) { return cp >= 0x20 && cp <= 0x7E ? static_cast<int>(cp - 0x20) : kReplacement; }

}  // namespace tellam::infra::docproc::font
