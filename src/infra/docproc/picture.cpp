/*
 * Recognises a picture by its first bytes, reads its size, and decodes its first frame into a
 * cairo RGB24 surface, with transparency laid on white. Both entry points sniff the format, pass
 * the open file to that format's reader and leave it rewound. Decoders get their memory from
 * NewSurface, which applies the pixel limit before allocating, then write through the surface's
 * own memory and mark it dirty. libjpeg and libpng report errors by a jump back to setjmp, giflib
 * and libtiff by return values; either way they become a refusal for damaged data with the
 * library's detail.
 */
#include "infra/docproc/picture.h"

#include "infra/docproc/image_page.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include <fmt/format.h>

namespace tellam::infra::docproc {

namespace {

// The answer of both entry points when no signature matches.
const Error ErrNotPicture = Error::New("无法识别的图片内容");

// Keeps the text for the user fixed and puts the technical cause in the detail. It yields a
// Status, so functions that return a Result build the same error themselves.
Status Broken(std::string detail) { return Fail(Error::WithDetail("图片数据损坏", std::move(detail))); }

// The first bytes of `f`, the position put back at the start.
std::string Peek(FILE* f, std::size_t n) {
    std::string buf(n, '\0');
    std::rewind(f);
    // A file shorter than `n` gives a shorter string, which is why the callers check the size
    // before they look at a byte.
    buf.resize(std::fread(buf.data(), 1, n, f));
    std::rewind(f);
    return buf;
}

// Returns the format's name, or an empty string when nothing matches. The longest signature takes
// 12 bytes, so the 16 that the entry points peek are enough.
std::string Sniff(std::string_view b) {
    if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") return "jpeg";
    if (b.size() >= 8 && b.substr(0, 8) == "\x89PNG\r\n\x1A\n") return "png";
    if (b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) return "gif";
    // The length is given because both TIFF signatures contain a zero byte, at which a plain
    // literal would end. "II" marks little-endian files, "MM" big-endian ones.
    if (b.size() >= 4 && (b.substr(0, 4) == std::string_view("II*\0", 4) || b.substr(0, 4) == std::string_view("MM\0*", 4))) {
        return "tiff";
    }
    // Two letters prove little; the real test of a BMP is the header check in BmpRead.
    if (b.size() >= 2 && b.substr(0, 2) == "BM") return "bmp";
    // Bytes 4 to 7 hold the RIFF size, which varies, so they are skipped.
    if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return "webp";
    return {};
}

// The gate for pixel memory: a size is checked here before anything is allocated. The pixel limit
// comes before the side limit, so a huge picture is called too large and not damaged. With a limit
// of 60,000,000, a size of 40000 x 100 passes the first check with 4,000,000 pixels and fails on
// its side.
Result<Surface> NewSurface(uint32_t w, uint32_t h, int64_t maxPixels) {
    if (w == 0 || h == 0) return Fail(Error::WithDetail("图片数据损坏", "zero size"));
    // One side is widened before the product: 70000 x 70000 is 4,900,000,000 and would wrap in 32
    // bits.
    if (static_cast<int64_t>(w) * h > maxPixels) return Fail("图片像素过大，超出处理上限");
    // cairo's image surfaces take at most 32767 pixels a side.
    if (w > 32767 || h > 32767) return Fail(Error::WithDetail("图片数据损坏", "side beyond 32767"));
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(w), static_cast<int>(h)));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return Fail("图片内存不足");
    // cairo wants a flush before its memory is written directly and cairo_surface_mark_dirty
    // afterwards; the decoders do the second part.
    cairo_surface_flush(s.get());
    return s;
}

// The stride counts bytes, so the offset is added to the byte pointer before the cast. `y` must be
// below the height; it isn't checked.
uint32_t* Row(cairo_surface_t* s, uint32_t y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                       static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s));
}

// A pixel as cairo's RGB24 stores it: blue in the lowest byte, the top byte unused. The channels
// aren't masked, so a value above 255 would spill into its neighbour.
uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }

// On white: a colour with alpha a (0–255).
uint32_t OnWhite(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // The colour weighs a and white the rest; the 127 rounds to the nearest value. Black at alpha
    // 128 gives (0 + 255 * 127 + 127) / 255 = 127. Alpha 255 returns the colour unchanged, alpha 0
    // pure white.
    auto mix = [a](uint32_t c) { return (c * a + 255 * (255 - a) + 127) / 255; };
    return Rgb(mix(r), mix(g), mix(b));
}

// --- JPEG -----------------------------------------------------------------

struct JpegErr {
    // Has to stay the first member: JpegFail gets a pointer to it from libjpeg and casts that back
    // to the whole struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

// libjpeg's own error_exit ends the process, and a replacement must not return. The message is
// formatted first, because the function that catches the jump reads it from `text`.
void JpegFail(j_common_ptr c) {
    auto* e = reinterpret_cast<JpegErr*>(c->err);
    (*c->err->format_message)(c, e->text);
    std::longjmp(e->jump, 1);
}
// Drops warnings and trace output. libjpeg treats a file cut short in its image data as a warning,
// so such a picture is still decoded as far as it goes.
void JpegQuiet(j_common_ptr, int) {}

Result<PictureHeader> JpegHeader(FILE* f) {
    // Zeroed so that jpeg_destroy_decompress can be called even if the error comes from
    // jpeg_create_decompress.
    jpeg_decompress_struct d{};
    JpegErr err{};
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegQuiet;
    // setjmp returns 0 when called directly and 1 when JpegFail jumps back, so this block is the
    // error path for the libjpeg calls below.
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&d);
        return Fail(Error::WithDetail("图片数据损坏", err.text));
    }
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    PictureHeader h{"jpeg", d.image_width, d.image_height};
    jpeg_destroy_decompress(&d);
    return h;
}

// Decoded straight into the surface's rows; CMYK (Adobe's inverted form) is
// turned into RGB by hand.
Status JpegDecode(FILE* f, int64_t maxPixels, uint32_t minW, uint32_t minH, Surface& out) {
    jpeg_decompress_struct d{};
    JpegErr err{};
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegQuiet;
    std::vector<unsigned char> cmyk;
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&d);
        return Broken(err.text);
    }
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    // Compares the full size, before any scaling: a picture over the limit is refused even if a
    // reduced copy would fit.
    if (static_cast<int64_t>(d.image_width) * d.image_height > maxPixels) {
        jpeg_destroy_decompress(&d);
        return Fail("图片像素过大，超出处理上限");
    }
    // The smallest DCT scale that keeps what the page needs.
    if (minW > 0 && minH > 0) {
        // The output size is scale_num / 8 of the original. For a 4000 x 3000 picture and a wanted
        // 1000 x 700, m = 1 gives 500 x 375, too small, and m = 2 gives 1000 x 750, which is
        // taken. When no m below 8 is enough it stays at full size, so a picture is never
        // enlarged. A minimum of zero skips the scaling.
        d.scale_denom = 8;
        d.scale_num = 8;
        for (unsigned m = 1; m < 8; ++m) {
            if (static_cast<uint64_t>(d.image_width) * m / 8 >= minW && static_cast<uint64_t>(d.image_height) * m / 8 >= minH) {
                d.scale_num = m;
                break;
            }
        }
    }
    // libjpeg can turn YCCK into CMYK but neither of them into RGB, so these two are read as four
    // channels and converted below. The others arrive as B, G, R and a spare byte, the layout of
    // RGB24 on a little-endian machine.
    const bool four = d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK;
    d.out_color_space = four ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&d);
    // Uses the output size, known once decompression has started, and not the size in the header.
    auto made = NewSurface(d.output_width, d.output_height, maxPixels);
    if (!made) {
        jpeg_destroy_decompress(&d);
        return Fail(made.error());
    }
    out = std::move(*made);
    if (four) cmyk.resize(static_cast<std::size_t>(d.output_width) * 4);
    while (d.output_scanline < d.output_height) {
        const uint32_t y = d.output_scanline;
        uint32_t* row = Row(out.get(), y);
        // With three channels the decoder writes into the surface row itself; four channels go
        // through a one-line buffer.
        JSAMPROW target = four ? cmyk.data() : reinterpret_cast<JSAMPROW>(row);
        jpeg_read_scanlines(&d, &target, 1);
        if (four) {
            for (uint32_t x = 0; x < d.output_width; ++x) {
                const unsigned char* p = &cmyk[static_cast<std::size_t>(x) * 4];
                const uint32_t k = p[3];
                // In the inverted form 255 means no ink, so a channel is its value times K over
                // 255. For p[0] = 200 and k = 128 that is 25600 / 255 = 100.
                row[x] = Rgb(p[0] * k / 255, p[1] * k / 255, p[2] * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    cairo_surface_mark_dirty(out.get());
    return Ok();
}

// --- PNG ------------------------------------------------------------------

struct PngState {
    std::jmp_buf jump;
    std::string text;
};

// libpng doesn't allow its error function to return. The text is copied before the jump because
// WithPng reports it.
void PngFail(png_structp p, png_const_charp msg) {
    auto* st = static_cast<PngState*>(png_get_error_ptr(p));
    st->text = msg;
    std::longjmp(st->jump, 1);
}
void PngWarn(png_structp, png_const_charp) {}

// Runs `body` between the PNG reader's set-up and clean-up.
template <class F>
Status WithPng(FILE* f, F&& body) {
    PngState st;
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, PngFail, PngWarn);
    if (p == nullptr) return Fail("图片内存不足");
    png_infop info = png_create_info_struct(p);
    // A null `info` skips setjmp, and png_destroy_read_struct accepts it as it is. From here on an
    // error in libpng, also one raised inside `body`, comes back to this line.
    if (info == nullptr || setjmp(st.jump) != 0) {
        png_destroy_read_struct(&p, &info, nullptr);
        return Broken(st.text);
    }
    // Must precede png_read_info, which checks the size against these limits. The value equals the
    // side limit in NewSurface.
    png_set_user_limits(p, 32767, 32767);
    png_init_io(p, f);
    png_read_info(p, info);
    Status s = body(p, info);
    png_destroy_read_struct(&p, &info, nullptr);
    return s;
}

// The size from the IHDR chunk, which must come first (what libpng checks
// before it reads on).
Result<PictureHeader> PngHeader(FILE* f) {
    // 33 bytes are the signature (8), the chunk's length and type (8), its data (13) and its
    // checksum (4). Bytes 8 to 15 must therefore hold the length 13 and "IHDR", and width and
    // height follow at 16 and 20, big-endian.
    const std::string b = Peek(f, 33);
    if (b.size() < 33 || b.compare(8, 8, std::string("\0\0\0\x0DIHDR", 8)) != 0) {
        return Fail(Error::WithDetail("图片数据损坏", "no IHDR"));
    }
    auto be32 = [&](std::size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
               static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
    };
    const uint32_t w = be32(16), h = be32(20);
    // PNG keeps sizes within 31 bits. The narrower limit of 32767 a side applies when decoding, so
    // a size accepted here can still be refused there.
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return Fail(Error::WithDetail("图片数据损坏", "IHDR size"));
    return PictureHeader{"png", w, h};
}

Status PngDecode(FILE* f, int64_t maxPixels, Surface& out) {
    return WithPng(f, [&](png_structp p, png_infop info) -> Status {
        const uint32_t w = png_get_image_width(p, info), h = png_get_image_height(p, info);
        auto made = NewSurface(w, h, maxPixels);
        if (!made) return Fail(made.error());
        // These calls bring the colour types to four bytes a pixel: palettes, low bit depths and
        // transparent colours are expanded, 16-bit samples cut to 8, grey copied to three channels
        // and the order turned to B, G, R. The filler gives pictures without alpha an opaque one,
        // so OnWhite leaves them unchanged.
        png_set_expand(p);
        png_set_strip_16(p);
        png_set_gray_to_rgb(p);
        png_set_bgr(p);
        png_set_filler(p, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(p);
        // Applies the transformations to `info`; without it the row size checked next would still
        // be that of the file.
        png_read_update_info(p, info);
        if (png_get_rowbytes(p, info) != static_cast<std::size_t>(w) * 4) return Broken("unexpected row size");
        // An interlaced picture is built up in several passes over the whole image, so
        // png_read_image needs the pointers to all rows at once.
        std::vector<png_bytep> rows(h);
        for (uint32_t y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(Row(made->get(), y));
        png_read_image(p, rows.data());
        // B, G, R, A in memory; lay the alpha on white.
        for (uint32_t y = 0; y < h; ++y) {
            uint32_t* row = Row(made->get(), y);
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t v = row[x];
                row[x] = OnWhite(v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF, v >> 24);
            }
        }
        cairo_surface_mark_dirty(made->get());
        out = std::move(*made);
        return Ok();
    });
}

// --- GIF ------------------------------------------------------------------

int GifRead(GifFileType* g, GifByteType* buf, int n) {
    // A short count tells giflib that the data has ended. UserData is the FILE handed to DGifOpen.
    return static_cast<int>(std::fread(buf, 1, static_cast<std::size_t>(n), static_cast<FILE*>(g->UserData)));
}

// Frees giflib's state. The FILE stays open, since giflib reads it through GifRead and doesn't own
// it.
struct GifCloser {
    void operator()(GifFileType* g) const {
        int e = 0;
        DGifCloseFile(g, &e);
    }
};

Result<std::unique_ptr<GifFileType, GifCloser>> GifOpen(FILE* f) {
    int e = 0;
    GifFileType* g = DGifOpen(f, GifRead, &e);
    if (g == nullptr) return Fail(Error::WithDetail("图片数据损坏", GifErrorString(e)));
    return std::unique_ptr<GifFileType, GifCloser>(g);
}

Result<PictureHeader> GifHeader(FILE* f) {
    auto g = TL_TRY(GifOpen(f));
    // The logical screen's size and not the first image's, to match the surface that GifDecode
    // makes.
    return PictureHeader{"gif", static_cast<uint32_t>(g->SWidth), static_cast<uint32_t>(g->SHeight)};
}

// The first image on the logical screen; what it leaves uncovered, and its
// transparent colour, is white.
Status GifDecode(FILE* f, int64_t maxPixels, Surface& out) {
    auto g = TL_TRY(GifOpen(f));
    auto made = TL_TRY(NewSurface(static_cast<uint32_t>(g->SWidth), static_cast<uint32_t>(g->SHeight), maxPixels));
    const auto sw = static_cast<uint32_t>(g->SWidth), sh = static_cast<uint32_t>(g->SHeight);
    // The whole screen starts white, so the loops below can simply skip what isn't to be painted.
    for (uint32_t y = 0; y < sh; ++y) std::fill_n(Row(made.get(), y), sw, Rgb(255, 255, 255));
    // No pixel index is negative, so -1 matches nothing until an extension names a transparent
    // colour.
    int transparent = -1;
    auto fail = [&] { return Broken(GifErrorString(g->Error)); };
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(g.get(), &type) == GIF_ERROR) return fail();
        if (type == TERMINATE_RECORD_TYPE) return Broken("no image");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(g.get(), &code, &ext) == GIF_ERROR) return fail();
            while (ext != nullptr) {
                // ext[0] is the block's length; bit 0 of ext[1] says that a transparent colour is
                // set, and ext[4] is its index. This block stands before the image it applies to,
                // so it has been read when the pixels come.
                if (code == GRAPHICS_EXT_FUNC_CODE && ext[0] >= 4 && (ext[1] & 1) != 0) transparent = ext[4];
                // Keeps the sub-blocks that follow from being taken for another graphics control
                // block.
                code = CONTINUE_EXT_FUNC_CODE;
                if (DGifGetExtensionNext(g.get(), &ext) == GIF_ERROR) return fail();
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(g.get()) == GIF_ERROR) return fail();
        const GifImageDesc& d = g->Image;
        // An image's own colour map takes precedence over the screen's.
        const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : g->SColorMap;
        if (map == nullptr || d.Width <= 0 || d.Height <= 0) return Broken("no colour map");
        std::vector<GifPixelType> line(static_cast<std::size_t>(d.Width));
        std::vector<int> order;
        if (d.Interlace) {
            // Interlaced lines are stored in four passes: every 8th from 0, every 8th from 4,
            // every 4th from 2, every 2nd from 1. For a height of 10 the order is 0, 8, 4, 2, 6,
            // 1, 3, 5, 7, 9.
            for (int start : {0, 4, 2, 1}) {
                const int step = start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2;
                for (int y = start; y < d.Height; y += step) order.push_back(y);
            }
        } else {
            for (int y = 0; y < d.Height; ++y) order.push_back(y);
        }
        for (int y : order) {
            // Every line has to be read, even one that falls outside the screen, because the
            // compressed data can only be unpacked in sequence.
            if (DGifGetLine(g.get(), line.data(), d.Width) == GIF_ERROR) return fail();
            const int64_t sy = static_cast<int64_t>(d.Top) + y;
            if (sy < 0 || sy >= sh) continue;
            uint32_t* row = Row(made.get(), static_cast<uint32_t>(sy));
            for (int x = 0; x < d.Width; ++x) {
                const int64_t sx = static_cast<int64_t>(d.Left) + x;
                const int idx = line[static_cast<std::size_t>(x)];
                // Pixels beyond the screen's sides, of the transparent colour or without an entry
                // in the map keep the white below them.
                if (sx < 0 || sx >= sw || idx == transparent || idx >= map->ColorCount) continue;
                const GifColorType& c = map->Colors[idx];
                row[sx] = Rgb(c.Red, c.Green, c.Blue);
            }
        }
        cairo_surface_mark_dirty(made.get());
        out = std::move(made);
        // Returning inside the loop is what limits the result to the first image; later frames are
        // not read.
        return Ok();
    }
}

// --- TIFF -----------------------------------------------------------------

struct TiffFile {
    int fd;
};
// Reads the descriptor directly and so bypasses the FILE's buffer; TiffOpen brings the two into
// step first.
tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t n) { return ::read(static_cast<TiffFile*>(h)->fd, buf, static_cast<std::size_t>(n)); }
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
    return static_cast<toff_t>(::lseek(static_cast<TiffFile*>(h)->fd, static_cast<off_t>(off), whence));
}
// The descriptor belongs to the caller's FILE, so closing the TIFF must leave it open.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) {
    const int fd = static_cast<TiffFile*>(h)->fd;
    // The position is noted and put back, since libtiff may ask for the size between reads.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, at, SEEK_SET);
    return static_cast<toff_t>(end);
}
// Zero says that no mapping is available, so libtiff goes through TiffRead.
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

// libtiff's messages go nowhere: a damaged picture is reported by our text.
int TiffQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

// libtiff keeps the pointer to `handle`, so it must outlive the result; the callers declare it
// first, and it's destroyed last. `maxBytes` caps a single allocation of libtiff, not their sum:
// 64 MiB for the header, 256 MiB for decoding.
Result<std::unique_ptr<TIFF, TiffCloser>> TiffOpen(FILE* f, TiffFile& handle, int64_t maxBytes) {
    std::fflush(f);
    handle.fd = ::fileno(f);
    ::lseek(handle.fd, 0, SEEK_SET);
    TIFFOpenOptions* o = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(o, TiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(o, TiffQuiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(o, static_cast<tmsize_t>(maxBytes));
    TIFF* t = TIFFClientOpenExt("picture", "rm", &handle, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                                TiffUnmap, o);
    // libtiff has copied the options when the open call returns, so they can go whether it
    // succeeded or not.
    TIFFOpenOptionsFree(o);
    if (t == nullptr) return Fail(Error::WithDetail("图片数据损坏", "TIFFClientOpen"));
    return std::unique_ptr<TIFF, TiffCloser>(t);
}

Result<PictureHeader> TiffHeader(FILE* f) {
    TiffFile h{};
    auto t = TL_TRY(TiffOpen(f, h, 64 << 20));
    uint32_t w = 0, hh = 0;
    if (TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &w) != 1 || TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &hh) != 1) {
        return Fail(Error::WithDetail("图片数据损坏", "no image size"));
    }
    return PictureHeader{"tiff", w, hh};
}

// The first page through libtiff's RGBA reader, written into the surface's
// own memory and turned into its pixel order in place.
Status TiffDecode(FILE* f, int64_t maxPixels, Surface& out) {
    TiffFile h{};
    auto t = TL_TRY(TiffOpen(f, h, 256 << 20));
    uint32_t w = 0, hh = 0;
    if (TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &w) != 1 || TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &hh) != 1) {
        return Broken("no image size");
    }
    auto made = TL_TRY(NewSurface(w, hh, maxPixels));
    // libtiff writes w * hh pixels without gaps, so the surface may have no padding at the row
    // ends.
    if (cairo_image_surface_get_stride(made.get()) != static_cast<int>(w) * 4) return Broken("stride");
    auto* raster = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(made.get()));
    // The orientation puts the top row first, as cairo expects; the plain reader starts at the
    // bottom. The final 0 lets libtiff go on after a damaged strip instead of giving up.
    if (TIFFReadRGBAImageOriented(t.get(), w, hh, raster, ORIENTATION_TOPLEFT, 0) != 1) return Broken("TIFFReadRGBAImage");
    const std::size_t n = static_cast<std::size_t>(w) * hh;
    for (std::size_t i = 0; i < n; ++i) {
        const uint32_t v = raster[i];
        // libtiff packs red into the lowest byte, cairo blue, so each word is taken apart and put
        // together again. One word replaces one word, which is why no second buffer is needed.
        raster[i] = OnWhite(TIFFGetR(v), TIFFGetG(v), TIFFGetB(v), TIFFGetA(v));
    }
    cairo_surface_mark_dirty(made.get());
    out = std::move(made);
    return Ok();
}

// --- BMP ------------------------------------------------------------------

uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The header in a form that no longer depends on its version: height is positive, with the row
// order in topDown, and paletteEntry is the size of a palette entry in bytes.
struct BmpInfo {
    uint32_t dataOffset = 0;
    uint32_t width = 0, height = 0;
    bool topDown = false;
    uint16_t bpp = 0;
    uint32_t compression = 0;
    uint32_t masks[3] = {0, 0, 0};
    uint32_t paletteAt = 0, paletteCount = 0, paletteEntry = 4;
};

// The uncompressed forms Windows writes: 1, 4, 8 bit with a palette, 24 and
// 32 bit, and 16 or 32 bit with bit fields. RLE is refused as damaged.
Result<BmpInfo> BmpRead(FILE* f) {
    unsigned char h[14 + 124] = {};
    std::rewind(f);
    const std::size_t got = std::fread(h, 1, sizeof h, f);
    // 26 bytes are the file header (14) and the smallest picture header (12). A small file may
    // well be shorter than the 138 bytes asked for, so a short read alone is no error.
    if (got < 26) return Fail(Error::WithDetail("图片数据损坏", "short BMP header"));
    BmpInfo b;
    b.dataOffset = Le32(h + 10);
    const uint32_t dib = Le32(h + 14);
    // The oldest header has 16-bit sizes without a sign, so its rows run bottom-up, and palette
    // entries of three bytes without padding.
    if (dib == 12) {
        b.width = Le16(h + 18);
        const uint16_t height = Le16(h + 20);
        b.height = height;
        b.bpp = Le16(h + 24);
        b.paletteEntry = 3;
    } else if (dib >= 40 && dib <= 124 && got >= 14 + 40) {
        const auto w = static_cast<int32_t>(Le32(h + 18));
        const auto hh = static_cast<int32_t>(Le32(h + 22));
        // A negative height means that the top row comes first. INT32_MIN is refused because its
        // negation doesn't fit an int32_t.
        if (w <= 0 || hh == 0 || hh == INT32_MIN) return Fail(Error::WithDetail("图片数据损坏", "BMP size"));
        b.width = static_cast<uint32_t>(w);
        b.topDown = hh < 0;
        b.height = static_cast<uint32_t>(hh < 0 ? -hh : hh);
        b.bpp = Le16(h + 28);
        b.compression = Le32(h + 30);
        b.paletteCount = Le32(h + 46);
        // Bit fields: the three masks start at byte 54 in both layouts, as part of a header of 52
        // bytes or more, or directly behind one of 40.
        if (b.compression == 3) {
            if (dib >= 52 && got >= 14 + 52) {
                for (int i = 0; i < 3; ++i) b.masks[i] = Le32(h + 54 + 4 * i);
            } else {
                unsigned char m[12];
                if (std::fseek(f, 14 + 40, SEEK_SET) != 0 || std::fread(m, 1, 12, f) != 12) {
                    return Fail(Error::WithDetail("图片数据损坏", "BMP masks"));
                }
                for (int i = 0; i < 3; ++i) b.masks[i] = Le32(m + 4 * i);
            }
        }
    } else {
        return Fail(Error::WithDetail("图片数据损坏", "BMP header size"));
    }
    b.paletteAt = 14 + dib;
    const bool paletted = b.bpp == 1 || b.bpp == 4 || b.bpp == 8;
    // A count of zero stands for the full table, 16 entries at 4 bits for example.
    if (paletted && b.paletteCount == 0) b.paletteCount = 1u << b.bpp;
    const bool ok = (b.compression == 0 && (paletted || b.bpp == 24 || b.bpp == 32)) ||
                    (b.compression == 3 && (b.bpp == 16 || b.bpp == 32));
    if (!ok || b.width == 0 || b.height == 0) return Fail(Error::WithDetail("图片数据损坏", "BMP form"));
    if (paletted && b.paletteCount > (1u << b.bpp)) return Fail(Error::WithDetail("图片数据损坏", "BMP palette"));
    std::rewind(f);
    return b;
}

uint32_t MaskChannel(uint32_t v, uint32_t mask) {
    // Also keeps the loop below from running on, since it looks for a set bit.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const uint32_t max = mask >> shift;
    // Stretches the field to 0–255. For the mask 0x07E0 the shift is 5 and max 63, so a field of
    // 32 gives 32 * 255 / 63 = 129.
    return ((v & mask) >> shift) * 255 / max;
}

Status BmpDecode(FILE* f, int64_t maxPixels, Surface& out) {
    const BmpInfo b = TL_TRY(BmpRead(f));
    auto made = TL_TRY(NewSurface(b.width, b.height, maxPixels));
    std::vector<uint32_t> palette;
    if (b.paletteCount > 0) {
        std::vector<unsigned char> raw(static_cast<std::size_t>(b.paletteCount) * b.paletteEntry);
        if (std::fseek(f, b.paletteAt, SEEK_SET) != 0 || std::fread(raw.data(), 1, raw.size(), f) != raw.size()) {
            return Broken("BMP palette");
        }
        for (uint32_t i = 0; i < b.paletteCount; ++i) {
            const unsigned char* p = &raw[static_cast<std::size_t>(i) * b.paletteEntry];
            // Entries are stored as blue, green, red; a fourth byte, if there is one, is ignored.
            palette.push_back(Rgb(p[2], p[1], p[0]));
        }
    }
    // Rows are padded to four bytes. Five pixels of 24 bits are 120 bits: (120 + 31) / 32 = 4
    // words, or 16 bytes, for 15 bytes of pixels.
    const std::size_t stride = (static_cast<std::size_t>(b.width) * b.bpp + 31) / 32 * 4;
    std::vector<unsigned char> line(stride);
    if (std::fseek(f, b.dataOffset, SEEK_SET) != 0) return Broken("BMP data offset");
    uint32_t masks[3] = {b.masks[0], b.masks[1], b.masks[2]};
    // Plain 32-bit pixels bring no masks, so the usual order is set here and they share the code
    // of the bit fields.
    if (b.compression == 0 && b.bpp == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    for (uint32_t i = 0; i < b.height; ++i) {
        if (std::fread(line.data(), 1, stride, f) != stride) return Broken("BMP data short");
        // Without topDown the first row in the file is the lowest: with a height of 3, i = 0 goes
        // to row 2.
        uint32_t* row = Row(made.get(), b.topDown ? i : b.height - 1 - i);
        for (uint32_t x = 0; x < b.width; ++x) {
            switch (b.bpp) {
                case 1:
                case 4:
                case 8: {
                    const std::size_t bit = static_cast<std::size_t>(x) * b.bpp;
                    // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit
                    // 12, which is byte 1 with a shift of 8 - 4 - 4 = 0, the lower half.
                    const unsigned v = (line[bit / 8] >> (8 - b.bpp - bit % 8)) & ((1u << b.bpp) - 1);
                    // A palette may be shorter than the bit depth allows; an index beyond it turns
                    // black.
                    row[x] = v < palette.size() ? palette[v] : Rgb(0, 0, 0);
                    break;
                }
                case 16: {
                    const uint32_t v = Le16(&line[static_cast<std::size_t>(x) * 2]);
                    row[x] = Rgb(MaskChannel(v, masks[0]), MaskChannel(v, masks[1]), MaskChannel(v, masks[2]));
                    break;
                }
                case 24: {
                    const unsigned char* p = &line[static_cast<std::size_t>(x) * 3];
                    row[x] = Rgb(p[2], p[1], p[0]);
                    break;
                }
                default: {
                    const uint32_t v = Le32(&line[static_cast<std::size_t>(x) * 4]);
                    // Bits outside the masks, such as an alpha byte, are ignored, so the pixel is
                    // opaque.
                    row[x] = Rgb(MaskChannel(v, masks[0]), MaskChannel(v, masks[1]), MaskChannel(v, masks[2]));
                }
            }
        }
    }
    cairo_surface_mark_dirty(made.get());
    out = std::move(made);
    return Ok();
}

}  // namespace

// Reads no pixels, and applies no pixel limit: a size returned here may still be refused by
// decodeFirstFrame.
Result<PictureHeader> readPictureHeader(FILE* f) {
    const std::string format = Sniff(Peek(f, 16));
    if (format.empty()) return Fail(ErrNotPicture);
    Result<PictureHeader> h = Fail(ErrNotPicture);
    if (format == "jpeg") {
        h = JpegHeader(f);
    } else if (format == "png") {
        h = PngHeader(f);
    } else if (format == "gif") {
        h = GifHeader(f);
    } else if (format == "tiff") {
        h = TiffHeader(f);
    } else if (format == "bmp") {
        auto b = BmpRead(f);
        if (b) {
            h = PictureHeader{"bmp", b->width, b->height};
        } else {
            h = Fail(b.error());
        }
    } else {
        // What is left is WebP, recognised but not measured. Its size of 0 x 0 means unknown, and
        // so the zero check below names the other formats one by one.
        h = PictureHeader{format, 0, 0};
    }
    // The readers leave the position anywhere, and the TIFF one moves the descriptor itself, so
    // the file is put back for the next reader.
    std::rewind(f);
    if (h && (h->format == "jpeg" || h->format == "png" || h->format == "gif" || h->format == "tiff" ||
              h->format == "bmp") &&
        (h->width == 0 || h->height == 0)) {
        return Fail(Error::WithDetail("图片数据损坏", "zero size"));
    }
    return h;
}

// The minimum size serves JPEG alone, which can be decoded at a reduced scale; the other formats
// come out at full size. WebP has no branch here, so it's refused with the same error as unknown
// content.
Result<Surface> decodeFirstFrame(FILE* f, int64_t maxPixels, uint32_t minWidth, uint32_t minHeight) {
    const std::string format = Sniff(Peek(f, 16));
    Surface out;
    Status s = Fail(ErrNotPicture);
    if (format == "jpeg") {
        s = JpegDecode(f, maxPixels, minWidth, minHeight, out);
    } else if (format == "png") {
        s = PngDecode(f, maxPixels, out);
    } else if (format == "gif") {
        s = GifDecode(f, maxPixels, out);
    } else if (format == "tiff") {
        s = TiffDecode(f, maxPixels, out);
    } else if (format == "bmp") {
        s = BmpDecode(f, maxPixels, out);
    }
    std::rewind(f);
    if (!s) return Fail(s.error());
    return out;
}

Status writePNG(cairo_surface_t* s, int fd) {
    FdSink sink{fd};
    const cairo_status_t st = cairo_surface_write_to_png_stream(s, writeToFd, &sink);
    // The sink's own error is looked at first, because it holds the errno of the failed write,
    // while cairo's status only says that writing failed. The descriptor is left open for the
    // caller.
    if (sink.err != 0) return Fail(Error::FromErrno("写入图片", sink.err));
    if (st != CAIRO_STATUS_SUCCESS) return Fail(Error::WithDetail("写入图片失败", cairo_status_to_string(st)));
    return Ok();
}

}  // namespace tellam::infra::docproc
