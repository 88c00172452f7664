/*
 * Pins the decoding of the picture, including which error each kind of bad input earns, and the
 * naming of its file. Both larger tests are tables whose rows run through one loop, with the input
 * printed on failure.
 */
#include "controller/report/commission_image.h"

#include <optional>

#include <gtest/gtest.h>

namespace tellam::controller {
namespace {

// Twelve bytes encode to exactly sixteen Base64 characters, so kPNGBase64 needs no padding; the
// bare eight-byte signature in the table does, and ends in "=".
const std::string kPNG = "\x89PNG\r\n\x1a\nIHDR";  // the signature and four more bytes
constexpr const char* kPNGBase64 = "iVBORw0KGgpJSERS";

// Some rows fail later than they seem to. "DATA:" is not recognised as a scheme, so the whole text
// is decoded as Base64 and fails on its colon. An empty payload decodes to no bytes and is refused
// only for lacking the signature. A line break is trimmed at the ends but refused in the middle.
TEST(DecodePNGDataURLTest, TakesOnlyAPNGAsDataURLOrBareBase64) {
    struct Case {
        std::string in;
        std::optional<std::string> want;  // nullopt: fails with `err`
        const Error* err = nullptr;
    } cases[] = {
        {std::string("data:image/png;base64,") + kPNGBase64, kPNG},
        {kPNGBase64, kPNG},
        {std::string(" \n data:image/png;base64,") + kPNGBase64 + "\r\n", kPNG},
        {"iVBORw0KGgo=", std::string("\x89PNG\r\n\x1a\n")},
        // A data URL without a comma is not a data URL at all.
        {"data:image/png;base64", std::nullopt, &ErrImageDataMalformed},
        {"data:", std::nullopt, &ErrImageDataMalformed},
        // Another media type, encoding or spelling of the prefix.
        {"data:image/jpeg;base64,/9j/4AAQSkZJRg==", std::nullopt, &ErrImageNotPNG},
        {std::string("data:image/PNG;base64,") + kPNGBase64, std::nullopt, &ErrImageNotPNG},
        {std::string("data:image/png,") + kPNGBase64, std::nullopt, &ErrImageNotPNG},
        {std::string("DATA:image/png;base64,") + kPNGBase64, std::nullopt, &ErrImageDataUndecodable},
        // Bytes that are not a PNG: a JPEG, seven bytes of the signature, nothing.
        {"/9j/4AAQSkZJRg==", std::nullopt, &ErrImageNotPNG},
        {"iVBORw0KGg==", std::nullopt, &ErrImageNotPNG},
        {"data:image/png;base64,", std::nullopt, &ErrImageNotPNG},
        {"", std::nullopt, &ErrImageNotPNG},
        // Base64 a lenient decoder would let through.
        {"iVBORw0KGgpJSER", std::nullopt, &ErrImageDataUndecodable},
        {"iVBORw0K\nGgpJSERS", std::nullopt, &ErrImageDataUndecodable},
        {"iVBORw0KGgpJSE-S", std::nullopt, &ErrImageDataUndecodable},
        {"iVBORw0KGgo=iVBO", std::nullopt, &ErrImageDataUndecodable},
    };
    for (const auto& c : cases) {
        auto got = DecodePNGDataURL(c.in);
        if (c.want) {
            ASSERT_TRUE(got) << c.in << ": " << got.error().Text();
            EXPECT_EQ(*got, *c.want) << c.in;
        } else {
            ASSERT_FALSE(got) << c.in;
            // Compares the error's identity, since a row that fails for the wrong reason should
            // not pass.
            EXPECT_TRUE(got.error().Is(*c.err)) << c.in << ": " << got.error().Text();
        }
    }
}

// An existing suffix keeps its case, as in "a_b_.PNG". For "x.png.bak" only the end counts, so
// ".png" is added again. "dir/" has nothing after its last separator and falls back to the
// default.
TEST(SanitizeCommissionImageFilenameTest, SuggestsABareSafeNameOrTheDefault) {
    const std::string fallback = "提成明细_员工7_20260101-20260131.png";
    struct Case {
        const char* in;
        std::string want;
    } cases[] = {
        {"../a<b>.PNG", "a_b_.PNG"},
        {"report", "report.png"},
        {"  张三.png  ", "张三.png"},
        {"C:\\导出\\ 明细 ", "明细.png"},
        {"a:b|c?d*e\"f", "a_b_c_d_e_f.png"},
        {"tab\there\x7f", "tab_here_.png"},
        {"x.png.bak", "x.png.bak.png"},
        {"", fallback},
        {"   ", fallback},
        {".", fallback},
        {" .png", fallback},
        {"...PNG", fallback},
        {"dir/", fallback},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SanitizeCommissionImageFilename(c.in, 7, "2026-01-01", "2026-01-31"), c.want) << c.in;
    }
    // An absent date leaves its place empty.
    EXPECT_EQ(SanitizeCommissionImageFilename("", 7, "2026-01-01", ""), "提成明细_员工7_20260101-.png");
}

// Another extension is kept and not replaced: "pic.jpg" becomes "pic.jpg.png".
TEST(WithPngSuffixTest, AppendsUnlessAnyCaseOfTheSuffixIsThere) {
    EXPECT_EQ(WithPngSuffix("/out/pic"), "/out/pic.png");
    EXPECT_EQ(WithPngSuffix("/out/PIC.PNG"), "/out/PIC.PNG");
    EXPECT_EQ(WithPngSuffix("/out/pic.jpg"), "/out/pic.jpg.png");
}

}  // namespace
}  // namespace tellam::controller
