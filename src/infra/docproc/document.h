#pragma once

#include <cstdint>
#include <memory>
#include <functional>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"
#include "infra/docproc/picture.h"
#include "infra/printspec/printspec.h"

// What the document processor tells of a file to print, the interface the
// print service uses, and the test and blank pages.
namespace tellam::infra::docproc {

// The result of Inspect and Prepare.
struct Info {
    printspec::FileType Kind;
    int PageCount = 0;
    printspec::PageSource PageSource;
    // Lower-case hex SHA-256 of the source's bytes; empty where not computed.
    std::string ContentHash;
    // Bytes of the source, or of the printable PDF after Prepare of an
    // office document.
    int64_t Size = 0;
    // Warnings for the user, joined by "；".
    std::string Warn;
};

// Decides whether a file can be printed and writes its printable PDF.
// Refusals carry a RejectError (errors.h).
class Processor {
public:
    virtual ~Processor() = default;
    [[nodiscard]] virtual Result<Info> Inspect(const base::Context& ctx, const std::filesystem::path& path) = 0;
    // `spec` must be normalised. Writes only `dest` (and its temporaries).
    [[nodiscard]] virtual Result<Info> Prepare(const base::Context& ctx, const std::filesystem::path& source,
                                               const std::filesystem::path& dest, const printspec::Spec& spec) = 0;
};

// The extension of a name: from its last "." after the last "/" or "\",
// lower-cased; empty without one.
std::string extOf(std::string_view path);

// printspec::PageDims, its failure as an "invalid" refusal.
[[nodiscard]] Result<std::pair<double, double>> PageDims(const printspec::Spec& spec);

// A one-page PDF at `dest` naming the print settings: "TELLAM PRINT TEST",
// the local date and time, then `lines`. `spec` must be normalised.
[[nodiscard]] Status WriteTestPDF(const base::Context& ctx, const std::filesystem::path& dest,
                                  const std::vector<std::string>& lines, const printspec::Spec& spec,
                                  const base::Clock& clock = base::SystemClock());

// A copy of `source` at `dest` with one blank page of the print job's paper
// added at the end; the source is left as it is.
[[nodiscard]] Status AppendBlankPage(const base::Context& ctx, const std::filesystem::path& source,
                                     const std::filesystem::path& dest, const printspec::Spec& spec);

// The page picture's size for a page of `w` × `h` millimetres: 4 pixels a
// millimetre, cut to whole pixels.
std::pair<int64_t, int64_t> pagePicturePixels(double w, double h);

// The test page's picture with `lines` drawn as they are (WriteTestPDF adds
// its two first lines), and its frame.
[[nodiscard]] Result<Surface> testPagePicture(const std::vector<std::string>& lines, const printspec::Spec& spec);

// Pages of the PDF at `path` through qpdf: "encrypted" when it needs a
// password, "invalid" when it cannot be read as PDF.
[[nodiscard]] Result<int> readPDFPageCount(const std::filesystem::path& path);

}  // namespace tellam::infra::docproc

namespace tellam::infra::docproc {

// Test hook: called with the path right after Inspect or Prepare opened the
// source, before anything is read from it (to swap the file under it).
void SetAfterOpenHookForTesting(std::function<void(const std::filesystem::path&)> hook);

}  // namespace tellam::infra::docproc
