/*
 * Pins down the exact error texts, the defaults and the limits of Normalize, and the sizes
 * PageDims gives. The refusal and size tests run tables of cases, while the cleaning test walks
 * through three records by hand. Records start from a bare Spec or from A4, so an expectation
 * depends only on the fields a case sets. Error texts are compared whole, so rewording a message
 * or changing a limit it quotes means changing the tables too.
 */
#include "infra/printspec/printspec.h"

#include <string>

#include <gtest/gtest.h>

namespace tellam::infra::printspec {
namespace {

// The smallest record Normalize accepts: paper is the one choice without a default, and the other
// fields stay empty or zero.
Spec A4() {
    Spec s;
    s.PaperSize = "A4";
    return s;
}

// Counts pieces, not bytes: a Chinese character repeated 256 times is 768 bytes long but 256
// characters by the limit's measure.
std::string Repeat(std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(SpecNormalize, RefusesWithTheFirstProblemOnly) {
    struct Case {
        const char* name;
        Spec spec;
        const char* error;
    };
    // Each case changes a fresh valid record, so the refusal can only come from what the case
    // changed.
    auto with = [](auto change) {
        Spec s = A4();
        change(s);
        return s;
    };
    // Most rows sit just past a limit, such as 256 against 255 or 9.9 against 10. The last two
    // rows each carry two faults and fix the order of checks: printer name before paper, form name
    // before copies.
    const Case cases[] = {
        {"printer name of 256", with([](Spec& s) { s.PrinterName = std::string(256, 'p'); }), "打印机名称过长"},
        {"printer name of 256 Chinese", with([](Spec& s) { s.PrinterName = Repeat("印", 256); }), "打印机名称过长"},
        {"form of 101", with([](Spec& s) { s.PaperFormName = Repeat("纸", 101); }), "驱动纸张名不能超过 100 字"},
        {"form with comma", with([](Spec& s) { s.PaperFormName = "A4,x"; }), "驱动纸张名不能包含英文逗号"},
        {"lower-case a4", with([](Spec& s) { s.PaperSize = "a4"; }), "未知的纸张规格"},
        {"empty paper", with([](Spec& s) { s.PaperSize = ""; }), "未知的纸张规格"},
        {"custom 9.9", with([](Spec& s) { s.PaperSize = "custom", s.PaperWidthMM = 9.9, s.PaperHeightMM = 100; }),
         "自定义纸张宽高须在 10\u20132000mm 之间"},
        {"custom 2000.1", with([](Spec& s) { s.PaperSize = "custom", s.PaperWidthMM = 100, s.PaperHeightMM = 2000.1; }),
         "自定义纸张宽高须在 10\u20132000mm 之间"},
        {"copies 1000", with([](Spec& s) { s.Copies = 1000; }), "打印份数须在 1\u2013999 之间"},
        {"copies -1", with([](Spec& s) { s.Copies = -1; }), "打印份数须在 1\u2013999 之间"},
        {"name before paper", with([](Spec& s) { s.PrinterName = std::string(300, 'p'), s.PaperSize = "B5"; }),
         "打印机名称过长"},
        {"comma before copies", with([](Spec& s) { s.PaperFormName = ",", s.Copies = -5; }), "驱动纸张名不能包含英文逗号"},
    };
    for (const auto& c : cases) {
        auto got = c.spec.Normalize();
        // Must stop the test on failure, since the next line reads an error that a successful
        // result does not have.
        ASSERT_FALSE(got) << c.name;
        EXPECT_EQ(got.error().Text(), c.error) << c.name;
    }
}

TEST(SpecNormalize, CleansAndDefaultsWithoutTouchingTheGiven) {
    Spec in = A4();
    in.PrinterName = "   ";
    in.PaperFormName = "  Letter  ";
    // Words match by exact case, so "Photo" is unknown and falls back to "document".
    in.Kind = "Photo";
    in.ColorMode = "grey";
    in.Orientation = "";
    in.ScaleMode = "zoom";
    // Leftover custom sizes on a named paper are expected to come back as 0, not to be refused.
    in.PaperWidthMM = 55;
    in.PaperHeightMM = 66;
    auto got = in.Normalize();
    ASSERT_TRUE(got) << got.error().Text();
    EXPECT_EQ(got->PrinterName, "");
    EXPECT_EQ(got->PaperFormName, "Letter");
    EXPECT_EQ(got->Kind, "document");
    EXPECT_EQ(got->ColorMode, "mono");
    EXPECT_EQ(got->Orientation, "portrait");
    EXPECT_EQ(got->ScaleMode, "fit");
    EXPECT_EQ(got->PaperWidthMM, 0);
    EXPECT_EQ(got->PaperHeightMM, 0);
    EXPECT_EQ(got->Copies, 1);
    // The caller's record must keep its spaces and its zero copies, as the cleaning happens on a
    // copy.
    EXPECT_EQ(in.PrinterName, "   ");
    EXPECT_EQ(in.Copies, 0);

    Spec keep = A4();
    keep.PrinterName = std::string(255, 'p');
    // Exactly at the limit: 100 characters in 300 bytes, which a byte count would refuse.
    keep.PaperFormName = Repeat("纸", 100);
    keep.Kind = "photo";
    keep.ColorMode = "color";
    keep.Orientation = "landscape";
    keep.ScaleMode = "shrink";
    keep.Copies = 999;
    keep.Duplex = true;
    auto kept = keep.Normalize();
    ASSERT_TRUE(kept) << kept.error().Text();
    EXPECT_EQ(kept->PrinterName.size(), 255u);
    EXPECT_EQ(kept->Kind, "photo");
    EXPECT_EQ(kept->ColorMode, "color");
    EXPECT_EQ(kept->Orientation, "landscape");
    EXPECT_EQ(kept->ScaleMode, "shrink");
    EXPECT_EQ(kept->Copies, 999);
    EXPECT_TRUE(kept->Duplex);

    Spec custom;
    custom.PaperSize = "custom";
    // The lowest and the highest custom size are both still accepted.
    custom.PaperWidthMM = 10;
    custom.PaperHeightMM = 2000;
    auto c = custom.Normalize();
    ASSERT_TRUE(c) << c.error().Text();
    EXPECT_EQ(c->PaperWidthMM, 10);
    EXPECT_EQ(c->PaperHeightMM, 2000);
}

TEST(PageDims, SizesByPaperAndOrientation) {
    struct Case {
        const char* paper;
        double w, h;
        const char* orientation;
        double want_w, want_h;
        const char* error;
    };
    // Covers the swap for landscape (80 by 120 becomes 120 by 80), the A4 fallback for an unknown
    // word, and sizes refused for being zero, negative or over the limit.
    const Case cases[] = {
        {"A4", 0, 0, "portrait", 210, 297, nullptr},
        {"A3", 0, 0, "landscape", 420, 297, nullptr},
        {"6inch", 0, 0, "portrait", 101.6, 152.4, nullptr},
        {"custom", 80, 120, "landscape", 120, 80, nullptr},
        {"weird", 0, 0, "portrait", 210, 297, nullptr},
        {"custom", 0, 100, "portrait", 0, 0, "纸张尺寸无效"},
        {"custom", 100, -1, "portrait", 0, 0, "纸张尺寸无效"},
        {"custom", 2001, 100, "portrait", 0, 0, "纸张尺寸超过 2000mm"},
    };
    for (const auto& c : cases) {
        // Goes to PageDims without Normalize, which would have refused the bad rows before they
        // reached the size checks.
        Spec s;
        s.PaperSize = c.paper;
        s.PaperWidthMM = c.w;
        s.PaperHeightMM = c.h;
        s.Orientation = c.orientation;
        auto got = PageDims(s);
        if (c.error != nullptr) {
            ASSERT_FALSE(got) << c.paper;
            EXPECT_EQ(got.error().Text(), c.error);
            continue;
        }
        ASSERT_TRUE(got) << c.paper;
        EXPECT_DOUBLE_EQ(got->first, c.want_w) << c.paper;
        EXPECT_DOUBLE_EQ(got->second, c.want_h) << c.paper;
    }
}

}  // namespace
}  // namespace tellam::infra::printspec
