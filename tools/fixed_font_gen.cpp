// Build-time generator of the test page's bitmap font (src/infra/docproc/bitmap_font.h).
//
//   fixed_font_gen <7x13.pcf.gz> <output.cpp>
//
// Reads the X11 "fixed" 7x13 font as Debian's xfonts-base ships it (PCF,
// gzip) and writes the printable ASCII glyphs and the replacement glyph
// U+FFFD as rows of a 7-pixel cell, 13 rows from the top of the cell (ascent
// 11, descent 2). A font of other metrics, or one missing a glyph, stops the
// build rather than drawing a page with holes in it.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kAdvance = 7;
constexpr int kCell = 13;
constexpr int kAscent = 11;

constexpr uint32_t kMetrics = 1u << 2;
constexpr uint32_t kBitmaps = 1u << 3;
constexpr uint32_t kEncodings = 1u << 5;
constexpr uint32_t kCompressedMetrics = 0x100;

[[noreturn]] void Die(const std::string& msg) {
    std::cerr << "fixed_font_gen: " << msg << '\n';
    std::exit(1);
}

std::string ReadGzip(const char* path) {
    gzFile f = gzopen(path, "rb");
    if (f == nullptr) Die(std::string("cannot open ") + path);
    std::string out;
    char buf[1 << 16];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    gzclose(f);
    if (n < 0) Die(std::string("not a gzip file: ") + path);
    return out;
}

// Reads the tables of a PCF file; every table carries its own byte order.
class Reader {
public:
    explicit Reader(std::string data) : d_(std::move(data)) {}

    uint32_t U32(std::size_t at, bool msb) const {
        Need(at, 4);
        auto b = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(d_[at + i])); };
        return msb ? b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3) : b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0);
    }
    int16_t I16(std::size_t at, bool msb) const {
        Need(at, 2);
        auto b = [&](std::size_t i) { return static_cast<uint16_t>(static_cast<unsigned char>(d_[at + i])); };
        return static_cast<int16_t>(msb ? b(0) << 8 | b(1) : b(1) << 8 | b(0));
    }
    unsigned char Byte(std::size_t at) const {
        Need(at, 1);
        return static_cast<unsigned char>(d_[at]);
    }
    const std::string& Data() const { return d_; }

private:
    void Need(std::size_t at, std::size_t n) const {
        if (at + n > d_.size()) Die("truncated font");
    }
    std::string d_;
};

struct Metric {
    int lsb, rsb, width, ascent, descent;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) Die("usage: fixed_font_gen <font.pcf.gz> <output.cpp>");
    Reader r(ReadGzip(argv[1]));
    if (r.Data().compare(0, 4, "\1fcp") != 0) Die("not a PCF font");
    const uint32_t tables = r.U32(4, false);
    std::size_t metrics_at = 0, bitmaps_at = 0, encodings_at = 0;
    for (uint32_t i = 0; i < tables; ++i) {
        const std::size_t e = 8 + 16 * static_cast<std::size_t>(i);
        const uint32_t type = r.U32(e, false);
        const uint32_t offset = r.U32(e + 12, false);
        if (type == kMetrics) metrics_at = offset;
        if (type == kBitmaps) bitmaps_at = offset;
        if (type == kEncodings) encodings_at = offset;
    }
    if (metrics_at == 0 || bitmaps_at == 0 || encodings_at == 0) Die("font lacks metrics, bitmaps or encodings");

    std::vector<Metric> metrics;
    {
        const uint32_t format = r.U32(metrics_at, false);
        const bool msb = (format & 4) != 0;
        if ((format & kCompressedMetrics) != 0) {
            const int count = r.I16(metrics_at + 4, msb);
            for (int i = 0; i < count; ++i) {
                const std::size_t at = metrics_at + 6 + 5 * static_cast<std::size_t>(i);
                auto v = [&](int k) { return static_cast<int>(r.Byte(at + static_cast<std::size_t>(k))) - 0x80; };
                metrics.push_back({v(0), v(1), v(2), v(3), v(4)});
            }
        } else {
            const uint32_t count = r.U32(metrics_at + 4, msb);
            for (uint32_t i = 0; i < count; ++i) {
                const std::size_t at = metrics_at + 8 + 12 * static_cast<std::size_t>(i);
                auto v = [&](int k) { return static_cast<int>(r.I16(at + 2 * static_cast<std::size_t>(k), msb)); };
                metrics.push_back({v(0), v(1), v(2), v(3), v(4)});
            }
        }
    }

    const uint32_t bformat = r.U32(bitmaps_at, false);
    const bool bmsb = (bformat & 4) != 0;
    const bool bit_msb = (bformat & 8) != 0;
    const std::size_t pad = std::size_t{1} << (bformat & 3);
    const std::size_t unit = std::size_t{1} << ((bformat >> 4) & 3);
    const uint32_t glyphs = r.U32(bitmaps_at + 4, bmsb);
    const std::size_t offsets_at = bitmaps_at + 8;
    const std::size_t data_at = offsets_at + 4 * static_cast<std::size_t>(glyphs) + 16;

    const uint32_t eformat = r.U32(encodings_at, false);
    const bool emsb = (eformat & 4) != 0;
    const int min2 = r.I16(encodings_at + 4, emsb), max2 = r.I16(encodings_at + 6, emsb);
    const int min1 = r.I16(encodings_at + 8, emsb), max1 = r.I16(encodings_at + 10, emsb);
    auto glyph_of = [&](uint32_t cp) -> int {
        const int b1 = static_cast<int>(cp >> 8), b2 = static_cast<int>(cp & 0xFF);
        if (b1 < min1 || b1 > max1 || b2 < min2 || b2 > max2) return -1;
        const std::size_t idx = static_cast<std::size_t>((b1 - min1) * (max2 - min2 + 1) + (b2 - min2));
        const auto g = static_cast<uint16_t>(r.I16(encodings_at + 14 + 2 * idx, emsb));
        return g == 0xFFFF || g >= glyphs || g >= metrics.size() ? -1 : g;
    };

    std::vector<uint32_t> wanted;
    for (uint32_t c = 0x20; c <= 0x7E; ++c) wanted.push_back(c);
    wanted.push_back(0xFFFD);

    std::string out =
        "// Generated by tools/fixed_font_gen.cpp from the X11 7x13 fixed font; do not edit.\n"
        "#include \"infra/docproc/bitmap_font.h\"\n\n"
        "namespace tellam::infra::docproc::font {\n\n"
        "const uint8_t kGlyphs[kGlyphCount][kCellHeight] = {\n";
    for (uint32_t cp : wanted) {
        const int g = glyph_of(cp);
        if (g < 0) Die("the font has no glyph for U+" + std::to_string(cp));
        const Metric& m = metrics[static_cast<std::size_t>(g)];
        if (m.width != kAdvance) Die("glyph advance is not 7");
        const std::size_t width = static_cast<std::size_t>(m.rsb - m.lsb);
        const std::size_t row_bytes = (width + 7) / 8 + pad - 1 - ((width + 7) / 8 + pad - 1) % pad;
        const std::size_t start = data_at + r.U32(offsets_at + 4 * static_cast<std::size_t>(g), bmsb);
        uint8_t rows[kCell] = {};
        const int height = m.ascent + m.descent;
        for (int y = 0; y < height; ++y) {
            const int cell_y = kAscent - m.ascent + y;
            for (std::size_t x = 0; x < width; ++x) {
                std::size_t byte = x / 8;
                // Bytes of a scan unit are stored the other way round when
                // the byte order differs from the bit order.
                if (bmsb != bit_msb && unit > 1) byte = byte / unit * unit + (unit - 1 - byte % unit);
                const unsigned char v = r.Byte(start + static_cast<std::size_t>(y) * row_bytes + byte);
                const bool on = ((v >> (bit_msb ? 7 - x % 8 : x % 8)) & 1) != 0;
                const int cell_x = m.lsb + static_cast<int>(x);
                if (!on) continue;
                if (cell_x < 0 || cell_x >= kAdvance || cell_y < 0 || cell_y >= kCell) Die("glyph leaves its cell");
                rows[cell_y] = static_cast<uint8_t>(rows[cell_y] | (0x40 >> cell_x));
            }
        }
        out += "    {";
        for (int y = 0; y < kCell; ++y) out += (y ? ", " : "") + std::to_string(rows[y]);
        out += "},\n";
    }
    out += "};\n\n}  // namespace tellam::infra::docproc::font\n";
    std::ofstream f(argv[2], std::ios::binary | std::ios::trunc);
    f << out;
    if (!f.good()) Die(std::string("cannot write ") + argv[2]);
    return 0;
}
