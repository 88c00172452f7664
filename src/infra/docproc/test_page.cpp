/*
 * Makes simple pages for a print job's paper: a framed test page with text lines, and a blank page
 * appended to an existing PDF. Both start as a white cairo surface, are saved as PNG under a name
 * derived from the destination, read back through decodeFirstFrame and written as a one-page PDF.
 * The result is built under a temporary name and renamed to the destination last, so a failure
 * before that leaves an earlier destination file untouched. Cancellation is checked once, between
 * the PNG and PDF steps.
 */
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <exception>

#include <fmt/format.h>

#include "infra/docproc/bitmap_font.h"
#include "infra/docproc/document.h"
#include "infra/docproc/errors.h"
#include "infra/docproc/image_page.h"
#include "infra/docproc/picture.h"
#include "platform/fs/unique_fd.h"

namespace tellam::infra::docproc {

namespace fs = std::filesystem;

namespace {

constexpr int kPixelsPerMM = 4;
// Bounds the page when it is created and again when its PNG is read back, so a picture accepted by
// PagePicture is not refused for its size in ImportPNG.
constexpr int64_t kMaxPicturePixels = 200'000'000;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;


// The code points of UTF-8 text; a byte that starts no valid sequence is
// one U+FFFD.
std::vector<char32_t> Decode(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The sequence length comes from the lead byte's top bits: 110 means two bytes, 1110
        // three, 11110 four. A stray continuation byte matches none and gives 0, which fails
        // below.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        bool ok = n > 0 && i + static_cast<std::size_t>(n) <= s.size();
        for (int k = 1; ok && k < n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            ok = (cc & 0xC0) == 0x80;
            // Each continuation byte adds six low bits. For E7 BA B8 the value goes 7, 0x1FA,
            // 0x7EB8.
            cp = cp << 6 | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Advances one byte, not n, so a good character after a broken lead byte survives: C3
            // 41 yields U+FFFD and then "A".
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

void Put(cairo_surface_t* s, int64_t x, int64_t y, uint32_t colour) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // Dropping outside pixels clips text that is too long or too low for the page, so DrawLine
    // needs no bounds of its own.
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    // The stride counts bytes and may exceed four times the width, so the row offset is added
    // before the cast to 32-bit pixels.
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    row[x] = colour;
}

void DrawLine(cairo_surface_t* s, std::string_view text, int64_t left, int64_t baseline) {
    int64_t x = left;
    for (char32_t cp : Decode(text)) {
        const uint8_t* glyph = font::kGlyphs[font::GlyphIndex(cp)];
        for (int gy = 0; gy < font::kCellHeight; ++gy) {
            for (int gx = 0; gx < font::kAdvance; ++gx) {
                // Bit 0x40 is the leftmost column. Glyph row 0 lies kAscent pixels above the
                // baseline.
                if ((glyph[gy] & (0x40 >> gx)) != 0) Put(s, x + gx, baseline - font::kAscent + gy, kBlack);
            }
        }
        x += font::kAdvance;
    }
}

// A white page picture of the print job's paper, or the failure `tooBig` when its
// pixel size is out of bounds.
Result<Surface> PagePicture(const printspec::Spec& spec, std::string_view tooBig) {
    const auto dims = TL_TRY(docproc::PageDims(spec));
    const auto [w, h] = pagePicturePixels(dims.first, dims.second);
    // The side limit is the largest cairo image surfaces accept. The product is checked as well:
    // 20000 × 20000 passes per side but makes 400 million pixels.
    if (w <= 0 || h <= 0 || w * h > kMaxPicturePixels || w > 32767 || h > 32767) return Fail(std::string(tooBig));
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(w), static_cast<int>(h)));
    // On failure cairo returns an error surface, not null, so only the status tells.
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return Fail(std::string(tooBig));
    // Cairo requires a flush before its pixels are touched directly; the matching mark_dirty comes
    // in testPagePicture or SavePNG.
    cairo_surface_flush(s.get());
    for (int64_t y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s.get()) +
                                                y * cairo_image_surface_get_stride(s.get()));
        std::fill_n(row, w, kWhite);
    }
    return s;
}

struct PngTexts {
    std::string_view create, encode, close;
};

// The picture as PNG at `path` (0600); on an encode or close failure the
// file is removed.
Status SavePNG(cairo_surface_t* s, const fs::path& path, const PngTexts& texts) {
    cairo_surface_mark_dirty(s);
    auto fd_made = createPrivateFile(path);
    if (!fd_made) return Fail(Error::Wrap(texts.create, fd_made.error()));
    // Owns the descriptor from here on; writePNG leaves it open, and the encode failure path
    // relies on this object to close it.
    platform::fs::UniqueFd fd(*fd_made);
    if (auto w = writePNG(s, fd.Get()); !w) {
        ::unlink(path.c_str());
        return Fail(Error::Wrap(texts.encode, w.error()));
    }
    // Closed explicitly because a delayed write error may only show up here.
    if (fd.Close() != 0) {
        // The error is captured before unlink, which may overwrite errno.
        const Error e = Error::FromErrno("关闭文件", errno);
        ::unlink(path.c_str());
        return Fail(Error::Wrap(texts.close, e));
    }
    return Ok();
}

// The PNG at `png` as a one-page PDF at `pdf` with the print job's image page.
Status ImportPNG(const fs::path& png, const fs::path& pdf, const printspec::Spec& spec) {
    FILE* f = std::fopen(png.c_str(), "rbe");
    if (f == nullptr) return Fail(Error::FromErrno("读取图片", errno));
    auto pic = decodeFirstFrame(f, kMaxPicturePixels);
    // Closed before the result is examined, so success and failure both release the file.
    std::fclose(f);
    if (!pic) return Fail(pic.error());
    return writeImagePage(pic->get(), imagePageSettings(spec), pdf);
}

}  // namespace

Result<Surface> testPagePicture(const std::vector<std::string>& lines, const printspec::Spec& spec) {
    auto pic = TL_TRY(PagePicture(spec, "纸张尺寸无法生成测试页"));
    // Baselines start at 60 and step by 24, so the third line sits at 108.
    for (std::size_t n = 0; n < lines.size(); ++n) DrawLine(pic.get(), lines[n], 40, 60 + 24 * static_cast<int64_t>(n));
    const int w = cairo_image_surface_get_width(pic.get()), h = cairo_image_surface_get_height(pic.get());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A two-pixel frame along the edges: on a page 840 pixels wide, columns 0, 1, 838 and
            // 839 are black.
            if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) Put(pic.get(), x, y, kBlack);
        }
    }
    cairo_surface_mark_dirty(pic.get());
    return pic;
}

std::pair<int64_t, int64_t> pagePicturePixels(double w, double h) {
    // Rounds down to whole pixels: 210 × 297 gives 840 × 1188, and 215.9 × 279.4 gives 863 × 1117.
    return {static_cast<int64_t>(std::floor(w * kPixelsPerMM)), static_cast<int64_t>(std::floor(h * kPixelsPerMM))};
}

Status WriteTestPDF(const base::Context& ctx, const fs::path& dest, const std::vector<std::string>& lines,
                    const printspec::Spec& spec, const base::Clock& clock) {
    // Rejects an unusable paper size before any drawing or file work.
    TL_CHECK(docproc::PageDims(spec));
    const std::time_t now = std::chrono::system_clock::to_time_t(clock.Now());
    std::tm local{};
    localtime_r(&now, &local);
    std::vector<std::string> all{"TELLAM PRINT TEST",
                                 fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", local.tm_year + 1900,
                                             local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                             local.tm_sec)};
    all.insert(all.end(), lines.begin(), lines.end());
    Surface pic = TL_TRY(testPagePicture(all, spec));
    const fs::path png = withSuffix(dest, ".png");
    TL_CHECK(SavePNG(pic.get(), png, {"创建测试图片", "生成测试图片", "保存测试图片"}));
    // Set up only after SavePNG succeeds, since that function removes its own file when encoding
    // or closing fails.
    RemoveOnExit png_gone(png);
    // Frees the bitmap before ImportPNG decodes a second one of the same size, about 4 MB for 840
    // × 1188.
    pic.reset();
    if (auto ended = ctx.Err()) return Fail(*ended);

    const fs::path tmp = withSuffix(dest, ".tmp.pdf");
    ::unlink(tmp.c_str());
    if (auto made = ImportPNG(png, tmp, spec); !made) {
        ::unlink(tmp.c_str());
        return Fail(Error::Wrap("生成测试 PDF", made.error()));
    }
    // Rename swaps the file in as one step, so a reader of the destination sees the old or the
    // complete new PDF.
    if (::rename(tmp.c_str(), dest.c_str()) != 0) {
        const Error e = Error::FromErrno("重命名", errno);
        ::unlink(tmp.c_str());
        return Fail(Error::Wrap("保存测试 PDF", e));
    }
    return Ok();
}

Status AppendBlankPage(const base::Context& ctx, const fs::path& source, const fs::path& dest,
                       const printspec::Spec& spec) {
    auto pic = TL_TRY(PagePicture(spec, "纸张尺寸无法生成空白页"));
    const fs::path png = withSuffix(dest, ".blank.png"), blank = withSuffix(dest, ".blank.pdf"), tmp = withSuffix(dest, ".tmp.pdf");
    // Declared before any of the files exist, so every return below cleans up. After a successful
    // rename nothing is left under the temporary name.
    RemoveOnExit png_gone(png), blank_gone(blank), tmp_gone(tmp);
    TL_CHECK(SavePNG(pic.get(), png, {"创建空白图片", "生成空白图片", "保存空白图片"}));
    pic.reset();
    if (auto ended = ctx.Err()) return Fail(*ended);
    ::unlink(blank.c_str());
    if (auto made = ImportPNG(png, blank, spec); !made) return Fail(Error::Wrap("生成空白页", made.error()));
    try {
        QPDF doc;
        doc.processFile(source.c_str());
        // Stays in scope until writeQPDF is done, because pages copied from another QPDF may still
        // draw their stream data from it.
        QPDF extra;
        extra.processFile(blank.c_str());
        QPDFPageDocumentHelper pages(doc);
        // The false argument places the page after the existing last one.
        for (auto& p : QPDFPageDocumentHelper(extra).getAllPages()) pages.addPage(p, false);
        // qpdf loads objects on demand and still reads the source while writing, so the output
        // must go to a separate file.
        TL_CHECK(writeQPDF(doc, tmp));
    } catch (const std::exception& e) {
        return Fail(Error::Wrap("追加空白页", Error::WithDetail("PDF 处理失败", e.what())));
    }
    if (::rename(tmp.c_str(), dest.c_str()) != 0) {
        return Fail(Error::Wrap("保存追加空白页的文件", Error::FromErrno("重命名", errno)));
    }
    return Ok();
}

}  // namespace tellam::infra::docproc
