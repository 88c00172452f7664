/*
 * Turns a caller's print choices into a record that can be acted on, then into a page size.
 * Normalize works on a copy: it trims the two names, replaces unknown words for the lesser choices
 * with defaults, and stops at the first value it has to refuse. PageDims maps the paper to
 * millimetres and applies the orientation. It repeats only the size checks, so callers normalise
 * first.
 */
#include "infra/printspec/printspec.h"

#include <fmt/format.h>

#include "base/text.h"

namespace tellam::infra::printspec {

namespace {

// Code points of UTF-8 text: every byte that does not continue a sequence.
std::size_t CodePoints(std::string_view s) {
    std::size_t n = 0;
    // The top two bits of a continuation byte are 10. "印" is E5 8D B0: only E5 passes the test, so
    // three bytes count as one.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

bool OneOf(std::string_view v, std::initializer_list<std::string_view> allowed) {
    for (auto a : allowed) {
        if (v == a) return true;
    }
    return false;
}

}  // namespace

Result<Spec> Spec::Normalize() const {
    Spec s = *this;
    s.PrinterName = base::TrimSpace(s.PrinterName);
    s.PaperFormName = base::TrimSpace(s.PaperFormName);
    if (CodePoints(s.PrinterName) > static_cast<std::size_t>(kMaxPrinterNameChars)) return Fail("打印机名称过长");
    if (CodePoints(s.PaperFormName) > static_cast<std::size_t>(kMaxFormNameChars)) {
        return Fail(fmt::format("驱动纸张名不能超过 {} 字", kMaxFormNameChars));
    }
    // The executor passes the form name inside a comma-separated list.
    if (s.PaperFormName.find(',') != std::string::npos) return Fail("驱动纸张名不能包含英文逗号");
    if (!OneOf(s.Kind, {kKindDocument, kKindPhoto})) s.Kind = kKindDocument;
    if (!OneOf(s.ColorMode, {kColorMono, kColorColor})) s.ColorMode = kColorMono;
    if (!OneOf(s.Orientation, {kPortrait, kLandscape})) s.Orientation = kPortrait;
    if (!OneOf(s.ScaleMode, {kScaleFit, kScaleActual, kScaleShrink})) s.ScaleMode = kScaleFit;
    // Paper has no fallback, unlike the four choices above: an empty or misspelt size is refused.
    if (!OneOf(s.PaperSize, {kPaperA4, kPaperA3, kPaper6Inch, kPaperCustom})) return Fail("未知的纸张规格");
    if (s.PaperSize == kPaperCustom) {
        // Both bounds are inclusive, and NaN fails the comparisons, so it is refused as well.
        auto in = [](double v) { return v >= kMinCustomMM && v <= kMaxCustomMM; };
        if (!in(s.PaperWidthMM) || !in(s.PaperHeightMM)) {
            return Fail(fmt::format("自定义纸张宽高须在 {}\u2013{}mm 之间", kMinCustomMM, kMaxCustomMM));
        }
    } else {
        s.PaperWidthMM = 0;
        s.PaperHeightMM = 0;
    }
    // Zero means unset and must become 1 before the range check, which would otherwise let it
    // through unchanged.
    if (s.Copies == 0) s.Copies = 1;
    if (s.Copies < 0 || s.Copies > kMaxCopies) return Fail(fmt::format("打印份数须在 1\u2013{} 之间", kMaxCopies));
    return s;
}

Result<std::pair<double, double>> PageDims(const Spec& spec) {
    // A4 is also the result for any paper word not matched below.
    double w = 210, h = 297;
    if (spec.PaperSize == kPaperA3) {
        w = 297, h = 420;
    } else if (spec.PaperSize == kPaper6Inch) {
        w = 101.6, h = 152.4;
    } else if (spec.PaperSize == kPaperCustom) {
        w = spec.PaperWidthMM, h = spec.PaperHeightMM;
    }
    // NaN fails here too: it compares false with every bound.
    if (!(w > 0) || !(h > 0)) return Fail("纸张尺寸无效");
    if (w > kMaxPageMM || h > kMaxPageMM) return Fail(fmt::format("纸张尺寸超过 {}mm", kMaxPageMM));
    if (spec.Orientation == kLandscape) std::swap(w, h);
    return std::pair{w, h};
}

}  // namespace tellam::infra::printspec
