/*
 * Makes small PDFs and pictures on disk and reads PDF page sizes back, so a test can check which
 * pages came out and in what order. A numbered PDF carries each page's number in its width;
 * PageWidths or PageWidthsOf recovers the widths and PageNumbers turns them into numbers again.
 * Cairo, qpdf, libjpeg, giflib and libtiff write their own output, while the BMP and the bare PNG
 * header are put together byte by byte and saved through WriteFile. The JPEG, GIF and TIFF writers
 * throw when their output cannot be opened.
 */
#include "testing/print_files.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <tiffio.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tellam::testing {

namespace fs = std::filesystem;

// The mark on each page is a square from 10 to 30 points in both directions, so a page needs at
// least 30 points each way to show it whole.
void WritePDF(const fs::path& path, int pages, double w, double h) {
    cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), w, h);
    cairo_t* cr = cairo_create(s);
    for (int i = 0; i < pages; ++i) {
        cairo_rectangle(cr, 10, 10, 20, 20);
        cairo_fill(cr);
        cairo_show_page(cr);
    }
    // The context holds a reference to the surface, so it goes first; dropping the last reference
    // then finishes the PDF.
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

void WriteNumberedPDF(const fs::path& path, int pages) {
    cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), 201, 400);
    cairo_t* cr = cairo_create(s);
    for (int i = 1; i <= pages; ++i) {
        // Cairo wants the size set before anything is drawn on the page. Page 3, for example, is
        // made 203 points wide.
        cairo_pdf_surface_set_size(s, 200 + i, 400);
        cairo_rectangle(cr, 10, 10, 20, 20);
        cairo_fill(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

// The input is opened without a password, and `out` must be another file, since qpdf still reads
// from the input while it writes.
void EncryptPDF(const fs::path& in, const fs::path& out, const std::string& user, const std::string& owner) {
    QPDF doc;
    doc.processFile(in.c_str());
    QPDFWriter w(doc, out.c_str());
    // All the permission flags are granted, full printing included, and the metadata is encrypted
    // as well.
    w.setR6EncryptionParameters(user.c_str(), owner.c_str(), true, true, true, true, true, true, qpdf_r3p_full, true);
    w.write();
}

namespace {

// The box is looked up with inheritance, so one set on a parent node of the page tree counts too.
// Sizes are differences of corners, so a box need not start at 0,0, and page rotation is not
// applied. Rounding matters to PageNumbers, which truncates: a stored 202.9996 has to become 203,
// or page 3 would read as page 2.
std::vector<std::pair<double, double>> SizesOf(QPDF& doc) {
    std::vector<std::pair<double, double>> out;
    for (auto& page : QPDFPageDocumentHelper(doc).getAllPages()) {
        auto box = page.getAttribute("/MediaBox", false).getArrayAsRectangle();
        out.emplace_back(std::round(box.urx - box.llx), std::round(box.ury - box.lly));
    }
    return out;
}

std::vector<double> Widths(const std::vector<std::pair<double, double>>& sizes) {
    std::vector<double> out;
    for (auto [w, h] : sizes) out.push_back(w);
    return out;
}

}  // namespace

// No password is given, so qpdf throws on a file that needs one to open.
std::vector<std::pair<double, double>> PageSizes(const fs::path& path) {
    QPDF doc;
    doc.processFile(path.c_str());
    return SizesOf(doc);
}

std::vector<double> PageWidths(const fs::path& path) { return Widths(PageSizes(path)); }

std::vector<double> PageWidthsOf(const std::string& pdf) {
    QPDF doc;
    // qpdf reads from the caller's buffer without copying it, so `pdf` must stay alive while `doc`
    // is used. "sink" is just the name qpdf puts in its messages.
    doc.processMemoryFile("sink", pdf.data(), pdf.size());
    return Widths(SizesOf(doc));
}

// Order and repeats are kept: widths 203, 201, 201 give 3, 1, 1. The numbers mean something only
// for pages that came from WriteNumberedPDF unscaled.
std::vector<int> PageNumbers(const std::vector<double>& widths) {
    std::vector<int> out;
    for (double w : widths) out.push_back(static_cast<int>(w) - 200);
    return out;
}

namespace {

// Scales a position to a byte: 50 of 100 gives 127. Callers pass v below max, so the result stays
// under 255; a max of 0 gives 0 instead of a division by zero.
unsigned char Shade(uint32_t v, uint32_t max) { return static_cast<unsigned char>(max == 0 ? 0 : v * 255 / max); }

}  // namespace

void WriteJPEG(const fs::path& path, uint32_t w, uint32_t h, int quality) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot write " + path.string());
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The standard handler ends the process on a fatal libjpeg error, so both sides must be
    // nonzero and within the library's limit.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set before; the quality comes
    // after, or the defaults would overwrite it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    // jpeg_write_scanlines advances next_scanline, which both ends this loop and supplies the row
    // number for the green shade.
    while (c.next_scanline < h) {
        for (uint32_t x = 0; x < w; ++x) {
            row[x * 3] = Shade(x, w), row[x * 3 + 1] = Shade(c.next_scanline, h), row[x * 3 + 2] = 128;
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

void WritePNG(const fs::path& path, uint32_t w, uint32_t h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
    cairo_t* cr = cairo_create(s);
    // The picture is one flat, half-transparent colour. A new ARGB surface starts out fully
    // transparent, so the paint leaves alpha near one half and the PNG keeps an alpha channel.
    cairo_set_source_rgba(cr, 0.2, 0.4, 0.8, 0.5);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

void WritePNGHeaderOnly(const fs::path& path, uint32_t w, uint32_t h) {
    // Signature and an IHDR chunk with its CRC: what a header reader needs.
    std::string ihdr = "IHDR";
    for (uint32_t v : {w, h}) {
        // PNG numbers are big-endian, highest byte first: 300 becomes 00 00 01 2C.
        for (int i = 3; i >= 0; --i) ihdr += static_cast<char>(v >> (8 * i) & 0xFF);
    }
    // The length is given because the text holds zero bytes, which would otherwise end it early.
    // These are depth 8, RGB colour, and the default compression, filter and interlace methods.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), static_cast<uInt>(ihdr.size()));
    std::string out = "\x89PNG\r\n\x1A\n";
    // The chunk length 13 counts the two sizes and the five bytes after them but not the type
    // "IHDR", whereas the CRC covers the type too. The whole file is 33 bytes whatever size it
    // claims.
    out += std::string("\x00\x00\x00\x0D", 4) + ihdr;
    for (int i = 3; i >= 0; --i) out += static_cast<char>(crc >> (8 * i) & 0xFF);
    WriteFile(path, out);
}

void WriteGIF(const fs::path& path, uint32_t w, uint32_t h, int frames) {
    int err = 0;
    GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
    if (g == nullptr) throw std::runtime_error("cannot write gif");
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i), 64};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    // The version goes into the file header, which the screen descriptor call writes, so it has to
    // be chosen before that.
    EGifSetGifVersion(g, true);
    EGifPutScreenDesc(g, static_cast<int>(w), static_cast<int>(h), 8, 0, map);
    std::vector<GifPixelType> line(w);
    for (int f = 0; f < frames; ++f) {
        EGifPutImageDesc(g, 0, 0, static_cast<int>(w), static_cast<int>(h), false, nullptr);
        for (uint32_t y = 0; y < h; ++y) {
            // The frame number shifts the gradient, so neighbouring frames differ. Pixel (2, 3) of
            // frame 1 has index 6, which is colour 6, 249, 64.
            for (uint32_t x = 0; x < w; ++x) line[x] = static_cast<GifPixelType>((x + y + static_cast<uint32_t>(f)) & 0xFF);
            EGifPutLine(g, line.data(), static_cast<int>(w));
        }
    }
    EGifCloseFile(g, &err);
    // giflib made its own copy of the map for the screen, so this one is still ours to free.
    GifFreeMapObject(map);
}

void WriteTIFF(const fs::path& path, uint32_t w, uint32_t h, int pages) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (t == nullptr) throw std::runtime_error("cannot write tiff");
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    for (int p = 0; p < pages; ++p) {
        // TIFFWriteDirectory starts the next page with fresh tags, so they are all set again for
        // each page, before its first scanline.
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
        if (pages > 1) {
            TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            // Page numbers count from 0 and go with the total; a single-page file carries neither
            // of these two tags.
            TIFFSetField(t, TIFFTAG_PAGENUMBER, p, pages);
        }
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) row[x * 3] = Shade(x, w), row[x * 3 + 1] = Shade(y, h), row[x * 3 + 2] = 9;
            TIFFWriteScanline(t, row.data(), y, 0);
        }
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
}

void WriteBMP(const fs::path& path, uint32_t w, uint32_t h) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and gets 16. The padding
    // keeps the zeros the buffer was filled with.
    const uint32_t stride = (w * 3 + 3) / 4 * 4;
    const uint32_t size = 54 + stride * h;
    std::string b(size, '\0');
    auto le32 = [&](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i) & 0xFF);
    };
    b[0] = 'B', b[1] = 'M';
    le32(2, size);
    le32(10, 54);
    le32(14, 40);
    le32(18, w);
    le32(22, h);
    // Planes and bits per pixel are 16-bit fields, and their high bytes are already zero.
    b[26] = 1, b[28] = 24;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const std::size_t at = 54 + static_cast<std::size_t>(y) * stride + x * 3;
            // Pixels are stored blue, green, red. The height is positive, so row 0 is the bottom
            // of the picture and green grows upwards.
            b[at] = static_cast<char>(Shade(x, w)), b[at + 1] = static_cast<char>(Shade(y, h)), b[at + 2] = 'x';
        }
    }
    WriteFile(path, b);
}

// Replaces what the file held; binary mode keeps line ends in the bytes from being translated.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

// An empty file and one that cannot be opened both give an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace tellam::testing
