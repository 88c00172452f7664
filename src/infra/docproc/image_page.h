#pragma once

#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "base/error.h"
#include "infra/printspec/printspec.h"

class QPDF;

namespace tellam::infra::docproc {

// How a picture is put on its page: a page of its own size in millimetres,
// the picture centred and scaled to 0.95 of it, grey for "mono", and no more
// pixels kept than the resolution needs at the placed size.
struct ImagePageSettings {
    double widthMM = 210;
    double heightMM = 297;
    bool grey = false;
    int dpi = 200;
};

// From a normalised spec: PageDims (210 × 297 mm when it fails), 300 dpi for
// "photo" and 200 otherwise.
ImagePageSettings imagePageSettings(const printspec::Spec& spec);

// The pixel size the placed picture needs at the settings' resolution: what
// a decoder may shrink a larger picture to.
std::pair<uint32_t, uint32_t> placedPixels(uint32_t width, uint32_t height, const ImagePageSettings& page);

// Writes the one-page PDF of `picture` to `out`, created with mode 0600
// (an existing file is replaced).
[[nodiscard]] Status writeImagePage(cairo_surface_t* picture, const ImagePageSettings& page,
                                    const std::filesystem::path& out);

// Opens `path` for writing: created or truncated, mode 0600, never through
// a symbolic link.
[[nodiscard]] Result<int> createPrivateFile(const std::filesystem::path& path);

// cairo's write callback onto a descriptor: `closure` is an FdSink, whose
// `err` keeps the errno of a failed write.
struct FdSink {
    int fd;
    int err = 0;
};
cairo_status_t writeToFd(void* closure, const unsigned char* data, unsigned int len);

// `p` with `suffix` added to its name: the temporaries of a destination.
std::filesystem::path withSuffix(const std::filesystem::path& p, std::string_view suffix);

// Removes a file when it goes (a temporary, on every way out).
class RemoveOnExit {
public:
    explicit RemoveOnExit(std::filesystem::path p) : p_(std::move(p)) {}
    ~RemoveOnExit();
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;

private:
    std::filesystem::path p_;
};

// Writes `doc` to `path` through a private file (0600). qpdf's own failures
// are thrown.
[[nodiscard]] Status writeQPDF(QPDF& doc, const std::filesystem::path& path);

}  // namespace tellam::infra::docproc
