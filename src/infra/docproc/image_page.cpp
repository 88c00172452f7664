/*
 * Draws a decoded picture onto a one-page PDF and holds the file helpers that the folder's writers
 * share. Settings made from a print spec fix page size, grey and resolution, and one placement
 * calculation serves both the pixel count asked of a decoder and the final drawing. writeImagePage
 * shrinks or greys a copy, opens a private file and has cairo push the PDF into it through
 * writeToFd. A failed write can leave a partial file, which the caller has to remove.
 */
#include "infra/docproc/image_page.h"

#include <cairo-pdf.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "infra/docproc/picture.h"
#include "platform/fs/unique_fd.h"

namespace tellam::infra::docproc {

namespace {

// 72 points and 25.4 mm to the inch: 210 mm is about 595.28 points.
constexpr double kPointsPerMM = 72.0 / 25.4;
// The limiting side keeps 2.5% free at each end, 5.25 mm on a 210 mm width.
constexpr double kPageShare = 0.95;

// The picture's placed size on the page in points.
std::pair<double, double> Placed(double iw, double ih, const ImagePageSettings& page) {
    const double bw = page.widthMM * kPointsPerMM * kPageShare;
    const double bh = page.heightMM * kPointsPerMM * kPageShare;
    // The smaller ratio fits the whole picture with its proportions kept. On 210 × 297 mm, 4000 ×
    // 3000 pixels give min(565.5/4000, 799.8/3000) = 0.1414, so 565.5 × 424.1 points. A ratio
    // above 1 enlarges a small picture.
    const double s = std::min(bw / iw, bh / ih);
    return {iw * s, ih * s};
}

void ToGrey(cairo_surface_t* s) {
    // Pixels may be touched directly only between this flush and the mark_dirty below; otherwise
    // cairo may use stale contents.
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const uint32_t v = row[x];
            // The weights add up to 1000 and the 500 rounds to nearest: pure red gives (76245 +
            // 500) / 1000 = 76, white stays 255.
            const uint32_t l = ((v >> 16 & 0xFF) * 299 + (v >> 8 & 0xFF) * 587 + (v & 0xFF) * 114 + 500) / 1000;
            row[x] = 0xFF000000u | l << 16 | l << 8 | l;
        }
    }
    cairo_surface_mark_dirty(s);
}

}  // namespace

ImagePageSettings imagePageSettings(const printspec::Spec& spec) {
    ImagePageSettings p;
    if (auto dims = printspec::PageDims(spec)) {
        p.widthMM = dims->first;
        p.heightMM = dims->second;
    }
    p.grey = spec.ColorMode == printspec::kColorMono;
    p.dpi = spec.Kind == printspec::kKindPhoto ? 300 : 200;
    return p;
}

std::pair<uint32_t, uint32_t> placedPixels(uint32_t width, uint32_t height, const ImagePageSettings& page) {
    const auto [pw, ph] = Placed(width, height, page);
    // Rounded up, and at least 1 below: 4000 × 3000 on the default page at 200 dpi needs 1571 ×
    // 1179.
    const auto px = [&](double points) { return static_cast<uint32_t>(std::ceil(points / 72.0 * page.dpi)); };
    return {std::max(px(pw), 1u), std::max(px(ph), 1u)};
}

Result<int> createPrivateFile(const std::filesystem::path& path) {
    // The caller owns the descriptor returned. A symbolic link as the last name fails with ELOOP.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Fail(Error::FromErrno("创建文件", errno));
    // An existing file keeps its mode through O_CREAT; this one is private.
    if (::fchmod(fd, 0600) != 0) {
        const int e = errno;
        ::close(fd);
        return Fail(Error::FromErrno("创建文件", e));
    }
    return fd;
}

Status writeImagePage(cairo_surface_t* picture, const ImagePageSettings& page, const std::filesystem::path& out) {
    const int iw = cairo_image_surface_get_width(picture), ih = cairo_image_surface_get_height(picture);
    if (iw <= 0 || ih <= 0) return Fail("图片为空");
    // Down to the resolution the page needs; never up.
    Surface scaled;
    cairo_surface_t* use = picture;
    const auto [tw, th] = placedPixels(static_cast<uint32_t>(iw), static_cast<uint32_t>(ih), page);
    // Both sides must shrink. A 1 × 5000 picture needs 1 × 2222 on the default page, so it keeps
    // all its pixels.
    if (tw < static_cast<uint32_t>(iw) && th < static_cast<uint32_t>(ih)) {
        scaled.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(tw), static_cast<int>(th)));
        if (cairo_surface_status(scaled.get()) != CAIRO_STATUS_SUCCESS) return Fail("图片内存不足");
        cairo_t* cr = cairo_create(scaled.get());
        cairo_scale(cr, static_cast<double>(tw) / iw, static_cast<double>(th) / ih);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        // Repeats the edge pixels outwards, so filtering at the border does not mix in the empty
        // surroundings and darken the edge.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
        cairo_destroy(cr);
        use = scaled.get();
    } else if (page.grey) {
        // Greying changes the pixels: work on a copy, the caller's picture stays.
        scaled.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, iw, ih));
        if (cairo_surface_status(scaled.get()) != CAIRO_STATUS_SUCCESS) return Fail("图片内存不足");
        cairo_t* cr = cairo_create(scaled.get());
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        use = scaled.get();
    }
    // With grey set, one of the two branches above has run, so `use` is our own surface here.
    if (page.grey) ToGrey(use);

    auto fd_made = createPrivateFile(out);
    if (!fd_made) return Fail(fd_made.error());
    platform::fs::UniqueFd fd(*fd_made);
    FdSink sink{fd.Get()};
    const double pw = page.widthMM * kPointsPerMM, ph = page.heightMM * kPointsPerMM;
    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(writeToFd, &sink, pw, ph);
    cairo_t* cr = cairo_create(pdf);
    const int uw = cairo_image_surface_get_width(use), uh = cairo_image_surface_get_height(use);
    // Placed again from the pixels actually used, since rounding may have shifted the proportions
    // slightly.
    const auto [w, h] = Placed(uw, uh, page);
    cairo_translate(cr, (pw - w) / 2, (ph - h) / 2);
    cairo_scale(cr, w / uw, h / uh);
    cairo_set_source_surface(cr, use, 0, 0);
    cairo_paint(cr);
    cairo_show_page(cr);
    const cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing writes out what cairo still holds, so the sink and the status are judged only
    // afterwards.
    cairo_surface_finish(pdf);
    const cairo_status_t st = drawn != CAIRO_STATUS_SUCCESS ? drawn : cairo_surface_status(pdf);
    cairo_surface_destroy(pdf);
    // Checked first because it has the errno; cairo's status only says that a write failed.
    if (sink.err != 0) return Fail(Error::FromErrno("写入 PDF", sink.err));
    if (st != CAIRO_STATUS_SUCCESS) return Fail(Error::WithDetail("写入 PDF 失败", cairo_status_to_string(st)));
    if (fd.Close() != 0) return Fail(Error::FromErrno("写入 PDF", errno));
    return Ok();
}

cairo_status_t writeToFd(void* closure, const unsigned char* data, unsigned int len) {
    auto* k = static_cast<FdSink*>(closure);
    while (len > 0) {
        const ssize_t n = ::write(k->fd, data, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            k->err = errno;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += n;
        len -= static_cast<unsigned>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

std::filesystem::path withSuffix(const std::filesystem::path& p, std::string_view suffix) {
    return std::filesystem::path(p.string() + std::string(suffix));
}

RemoveOnExit::~RemoveOnExit() { ::unlink(p_.c_str()); }

Status writeQPDF(QPDF& doc, const std::filesystem::path& path) {
    const int fd = TL_TRY(createPrivateFile(path));
    FILE* f = ::fdopen(fd, "wb");
    if (f == nullptr) {
        const int e = errno;
        ::close(fd);
        return Fail(Error::FromErrno("写入 PDF", e));
    }
    try {
        QPDFWriter w(doc);
        // `false` leaves closing the stream to us, on both ways out.
        w.setOutputFile(path.c_str(), f, false);
        w.write();
    } catch (...) {
        std::fclose(f);
        throw;
    }
    // Buffered bytes may reach the file only here, so a full disk can first show up in this
    // result.
    if (std::fclose(f) != 0) return Fail(Error::FromErrno("写入 PDF", errno));
    return Ok();
}

}  // namespace tellam::infra::docproc
