/*
 * Tests the test page, the appended blank page and the processor's Inspect and Prepare on files
 * written to a fresh temporary directory. Refusals are compared as a code and a reason, results by
 * page sizes, bytes, modes and the names left in the directory, which shows up leftover
 * temporaries. ProcessorTest gives its processor a converter that writes a plain PDF and counts
 * its calls, so office documents run without a conversion program.
 */
#include "infra/docproc/document.h"

#include <sys/stat.h>

#include <atomic>

#include <gtest/gtest.h>

#include "infra/docproc/bitmap_font.h"
#include "infra/docproc/errors.h"
#include "infra/docproc/processor.h"
#include "testing/office_documents.h"
#include "testing/print_files.h"
#include "testing/temp_dir.h"

namespace tellam::infra::docproc {
namespace {

namespace fs = std::filesystem;
using base::Context;

// Normalises the spec, as the functions under test require. Tests of refused paper build their
// Spec by hand instead, so that the refusal comes from the function under test.
printspec::Spec SpecOf(std::string paper, std::string orientation = "portrait") {
    printspec::Spec s;
    s.PaperSize = std::move(paper);
    s.Orientation = std::move(orientation);
    auto n = s.Normalize();
    EXPECT_TRUE(n);
    return *n;
}

// An error without a RejectError payload yields the code "(plain)" and its full text, so a failed
// comparison shows what came instead.
std::pair<std::string, std::string> Refusal(const tellam::Error& e) {
    const auto* r = e.As<RejectError>();
    return r != nullptr ? std::pair{r->Code, r->Reason} : std::pair{std::string("(plain)"), e.Text()};
}

std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Pixel (x, y) is black.
bool Ink(cairo_surface_t* s, int x, int y) {
    // The stride counts bytes, so it is applied before the cast to 32-bit pixels; the mask drops
    // the top byte, which holds no colour.
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    return (row[x] & 0xFFFFFF) == 0;
}

// The glyph cell whose baseline starts at (x, baseline), as 13 rows of bits.
std::vector<int> Cell(cairo_surface_t* s, int x, int baseline) {
    std::vector<int> rows;
    for (int y = 0; y < font::kCellHeight; ++y) {
        int bits = 0;
        // Shifts the pixels in from the left, so the leftmost lands in bit 6, as in font::kGlyphs.
        // A baseline of 60 covers rows 49 to 61.
        for (int gx = 0; gx < font::kAdvance; ++gx) bits = bits << 1 | (Ink(s, x + gx, baseline - font::kAscent + y) ? 1 : 0);
        rows.push_back(bits);
    }
    return rows;
}

TEST(TestPage, PictureSizesFontAndLayout) {
    EXPECT_EQ(pagePicturePixels(210, 297), (std::pair<int64_t, int64_t>{840, 1188}));
    EXPECT_EQ(pagePicturePixels(420, 297), (std::pair<int64_t, int64_t>{1680, 1188}));
    // 101.6 × 4 is 406.4 and 152.4 × 4 is 609.6, so this pair tells cutting from rounding.
    EXPECT_EQ(pagePicturePixels(101.6, 152.4), (std::pair<int64_t, int64_t>{406, 609}));

    // é is two UTF-8 bytes but one code point and takes one 7-pixel cell, which puts "?" at 40 + 2
    // × 7 = 54. Lines are 24 pixels apart, so the U+FFFD of the third line, at 60 + 48, serves as
    // the reference glyph.
    auto pic = testPagePicture({"A\xC3\xA9?", "", "\xEF\xBF\xBD"}, SpecOf("A3", "landscape"));
    ASSERT_TRUE(pic) << pic.error().Text();
    EXPECT_EQ(cairo_image_surface_get_width(pic->get()), 1680);
    EXPECT_EQ(cairo_image_surface_get_height(pic->get()), 1188);
    // Line 0 at baseline 60: "A", then é drawn as U+FFFD, then "?" still in its place.
    const auto replacement = Cell(pic->get(), 40, 60 + 48);
    // Without this check the next one would also pass if each character were drawn alike.
    EXPECT_NE(Cell(pic->get(), 40, 60), replacement);
    EXPECT_EQ(Cell(pic->get(), 47, 60), replacement);
    EXPECT_NE(Cell(pic->get(), 54, 60), std::vector<int>(13, 0));
    // The empty line keeps its place and draws nothing.
    EXPECT_EQ(Cell(pic->get(), 40, 84), std::vector<int>(13, 0));
    // The frame: 2 pixels on every edge.
    EXPECT_TRUE(Ink(pic->get(), 0, 500) && Ink(pic->get(), 1, 500) && !Ink(pic->get(), 2, 500));
    // The last row is 1187, so a frame of 2 pixels begins at row 1186 and row 1185 is clear.
    EXPECT_TRUE(Ink(pic->get(), 1679, 0) && Ink(pic->get(), 800, 1186) && !Ink(pic->get(), 800, 1185));
}

TEST(TestPage, WritesOnePageAndLeavesNoTemporaries) {
    testing::TempDir dir;
    const fs::path dest = dir.path() / "test.pdf";
    ASSERT_TRUE(WriteTestPDF(Context::Background(), dest, {"Paper: A4"}, SpecOf("A4")));
    EXPECT_EQ(testing::PageSizes(dest), (std::vector<std::pair<double, double>>{{595, 842}}));
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"test.pdf"}));

    // Left unnormalised and without a width, so WriteTestPDF has to refuse it itself; the
    // directory listing then shows that no file was left.
    printspec::Spec bad;
    bad.PaperSize = "custom";
    bad.PaperHeightMM = 100;
    auto refused = WriteTestPDF(Context::Background(), dir.path() / "bad.pdf", {}, bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(Refusal(refused.error()), (std::pair<std::string, std::string>{"invalid", "纸张尺寸无效"}));
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"test.pdf"}));
}

TEST(BlankPage, AddsOnePageOfThePaperEvenOverAStaleBlank) {
    testing::TempDir dir;
    const fs::path src = dir.path() / "src.pdf", dest = dir.path() / "out.pdf";
    testing::WriteNumberedPDF(src, 3);
    const std::string before = testing::ReadAll(src);
    // A leftover under the temporary name of the blank page: were it taken over, its five pages of
    // 100 × 100 would turn up in the result.
    testing::WritePDF(fs::path(dest.string() + ".blank.pdf"), 5, 100, 100);
    ASSERT_TRUE(AppendBlankPage(Context::Background(), src, dest, SpecOf("A4")));
    const auto sizes = testing::PageSizes(dest);
    ASSERT_EQ(sizes.size(), 4u);
    // The third source page, still in its place before the blank one.
    EXPECT_EQ(sizes[2], (std::pair<double, double>{203, 400}));
    EXPECT_EQ(sizes[3], (std::pair<double, double>{595, 842}));
    EXPECT_EQ(testing::ReadAll(src), before);
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"out.pdf", "src.pdf"}));
    struct stat st {};
    ASSERT_EQ(::stat(dest.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A missing source fails with the operation's prefix and leaves neither x.pdf nor a temporary
    // behind.
    auto broken = AppendBlankPage(Context::Background(), dir.path() / "none.pdf", dir.path() / "x.pdf", SpecOf("A4"));
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().Text().starts_with("追加空白页: ")) << broken.error().Text();
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"out.pdf", "src.pdf"}));
}

// Converts by writing a PDF of `pages` pages, counting its calls.
class FakeConverter final : public Converter {
public:
    // Ignores the input, so the page count of a converted document comes from `pages` and not from
    // the file. Tests read `calls` to tell a new conversion from a reused one.
    tellam::Result<ConversionResult> Convert(const Context&, const fs::path&, const fs::path& out) override {
        ++calls;
        testing::WritePDF(out, pages, 595, 842);
        return ConversionResult{"lo-word", "LibreOffice", "7.4"};
    }
    tellam::Result<fs::path> Executable() override { return fs::path("/usr/bin/pagewell"); }
    tellam::Result<std::vector<EngineStatus>> Probe(const Context&, ProbeMode) override {
        return std::vector<EngineStatus>{};
    }
    std::atomic<int> calls{0};
    int pages = 2;
};

class ProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        converter_ = std::make_shared<FakeConverter>();
        // The 1 is the size limit in MB that the over.png and edge.png checks probe.
        proc_ = New(1, 0, 0, {WithConverter(converter_), WithOfficeCacheDir(dir_.path() / "cache")});
        // The output folder is not made here, so Prepare has to create it.
        fs::create_directories(in());
    }
    // The hook is set through a free function and may capture the fixture by reference, so it must
    // not survive the test; TearDown runs even after a failed ASSERT in the test body.
    void TearDown() override { SetAfterOpenHookForTesting(nullptr); }
    fs::path in() const { return dir_.path() / "in"; }
    fs::path out() const { return dir_.path() / "out"; }

    // Declared first and so destroyed last: the fixture lets go of the processor, whose cache lies
    // in this directory, before the directory goes.
    testing::TempDir dir_;
    std::shared_ptr<FakeConverter> converter_;
    std::shared_ptr<PDFProcessor> proc_;
};

TEST_F(ProcessorTest, InspectRefusesWithCodeAndReason) {
    testing::WriteFile(in() / "empty.pdf", "");
    testing::WriteFile(in() / "text.pdf", "hello, not a pdf");
    testing::WriteFile(in() / "text.jpg", "hello, not a jpeg");
    testing::WriteFile(in() / "noext", "x");
    // The dot belongs to the directory, so the file in it has no extension.
    fs::create_directories(in() / "dir.d");
    testing::WriteFile(in() / "dir.d" / "file", "x");
    fs::create_directories(in() / "folder.pdf");
    testing::WriteNumberedPDF(in() / "real.pdf", 2);
    // The target is a valid PDF, so a refusal shows that the link itself is judged and not what it
    // points to.
    fs::create_symlink(in() / "real.pdf", in() / "link.pdf");
    const std::string pdf = testing::ReadAll(in() / "real.pdf");
    // The first half keeps the PDF signature, so this file gets past the content check that stops
    // text.pdf and fails in parsing.
    testing::WriteFile(in() / "cut.pdf", pdf.substr(0, pdf.size() / 2));
    testing::EncryptPDF(in() / "real.pdf", in() / "user.pdf", "secret", "owner");
    // An empty user password lets the file open without asking, yet it is refused as encrypted all
    // the same.
    testing::EncryptPDF(in() / "real.pdf", in() / "owner.pdf", "", "owner");
    // The length is given because the literal holds zero bytes and would otherwise end after five
    // characters. The refusal names the format found in the content, not the extension.
    testing::WriteFile(in() / "webp.png", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16) + std::string(64, '\0'));
    // 7800 × 7700 is 60,060,000 pixels and is refused; max.png has 7500 × 8000, exactly
    // 60,000,000, and passes. It passes without pixel data, so Inspect judges a picture by its
    // header.
    testing::WritePNGHeaderOnly(in() / "big.png", 7800, 7700);
    testing::WritePNGHeaderOnly(in() / "max.png", 7500, 8000);
    testing::WritePNGHeaderOnly(in() / "over.png", 10, 10);
    // The header file is 33 bytes, an 8-byte signature and a 25-byte IHDR chunk, so the padding
    // brings it to 1048577, one byte over 1 MiB.
    testing::WriteFile(in() / "over.png", testing::ReadAll(in() / "over.png") + std::string(1048576 - 33 + 1, '\0'));
    testing::WriteFile(in() / "text.docx", "not a zip at all");

    struct Case {
        const char* name;
        const char* code;
        // Null where the code alone is compared.
        const char* reason;
    };
    const Case cases[] = {
        {"missing.pdf", "read_failed", "文件不存在或无法读取"},
        {"empty.pdf", "invalid", "文件为空"},
        {"folder.pdf", "invalid", "不是普通文件"},
        {"link.pdf", "invalid", "不是普通文件"},
        {"over.png", "too_large", "文件超过 1MB 上限"},
        {"noext", "unsupported", "不支持的文件类型："},
        {"dir.d/file", "unsupported", "不支持的文件类型："},
        {"text.pdf", "invalid", "扩展名为 .pdf，但内容不是 PDF"},
        {"cut.pdf", "invalid", "PDF 无法解析或已损坏"},
        {"user.pdf", "encrypted", "PDF 已加密，暂不支持打印"},
        {"owner.pdf", "encrypted", "PDF 已加密，暂不支持打印"},
        {"text.jpg", "invalid", "图片无法解析或已损坏"},
        {"webp.png", "unsupported", "不支持的图片格式：webp"},
        {"big.png", "too_large", "图片像素过大，超出处理上限"},
        {"text.docx", "invalid", nullptr},
    };
    for (const auto& c : cases) {
        auto got = proc_->Inspect(Context::Background(), in() / c.name);
        ASSERT_FALSE(got) << c.name;
        const auto [code, reason] = Refusal(got.error());
        EXPECT_EQ(code, c.code) << c.name << ": " << got.error().Text();
        if (c.reason != nullptr) {
            EXPECT_EQ(reason, c.reason) << c.name;
        }
    }
    // Even text.docx was refused before it reached the converter.
    EXPECT_EQ(converter_->calls, 0);

    auto max = proc_->Inspect(Context::Background(), in() / "max.png");
    ASSERT_TRUE(max) << max.error().Text();
    EXPECT_EQ(max->PageCount, 1);
    // One byte below the limit's edge: exactly 1 MiB passes.
    testing::WriteFile(in() / "edge.png", testing::ReadAll(in() / "over.png").substr(0, 1048576));
    EXPECT_TRUE(proc_->Inspect(Context::Background(), in() / "edge.png"));
}

TEST_F(ProcessorTest, PageLimitAtItsBound) {
    auto proc = New(0, 0, 0);
    testing::WritePDF(in() / "5000.PDF", 5000, 100, 100);
    testing::WritePDF(in() / "5001.pdf", 5001, 100, 100);
    auto ok = proc->Inspect(Context::Background(), in() / "5000.PDF");
    ASSERT_TRUE(ok) << ok.error().Text();
    EXPECT_EQ(ok->PageCount, 5000);
    EXPECT_EQ(ok->Kind, "pdf");
    // Inspect leaves the hash of a PDF empty, while it fills in that of an office document.
    EXPECT_TRUE(ok->ContentHash.empty());
    auto over = proc->Inspect(Context::Background(), in() / "5001.pdf");
    ASSERT_FALSE(over);
    // The refusal names the real count, so counting must not stop at the limit.
    EXPECT_EQ(Refusal(over.error()), (std::pair<std::string, std::string>{"too_many_pages", "PDF 页数 5001 超过 5000 页上限"}));
}

TEST_F(ProcessorTest, PictureWarnings) {
    testing::WriteGIF(in() / "anim.gif", 20, 10, 3);
    testing::WriteTIFF(in() / "scan.tif", 20, 10, 2);
    testing::WritePNG(in() / "png.gif", 20, 10);
    testing::WriteJPEG(in() / "photo.JPEG", 20, 10);
    testing::WriteBMP(in() / "plain.bmp", 20, 10);
    struct Case {
        const char* name;
        const char* warn;
    };
    // photo.JPEG expects no warning: the long, upper-case extension counts as a match for JPEG
    // content.
    const Case cases[] = {
        {"anim.gif", "动图仅打印首帧"},
        {"scan.tif", "多页 TIFF 仅打印第一页"},
        {"png.gif", "扩展名与实际内容不一致，已按实际格式处理"},
        {"photo.JPEG", ""},
        {"plain.bmp", ""},
    };
    for (const auto& c : cases) {
        auto got = proc_->Inspect(Context::Background(), in() / c.name);
        ASSERT_TRUE(got) << c.name << ": " << got.error().Text();
        EXPECT_EQ(got->Warn, c.warn) << c.name;
        EXPECT_EQ(got->Kind, "image");
        EXPECT_EQ(got->PageSource, "image");
        EXPECT_EQ(got->Size, static_cast<int64_t>(fs::file_size(in() / c.name)));
    }
}

TEST_F(ProcessorTest, PreparePicturesOnePageOfTheSpecsPaper) {
    testing::WriteJPEG(in() / "jpeg.png", 300, 200);
    testing::WriteJPEG(in() / "photo.jpg", 300, 200);
    testing::WriteGIF(in() / "anim.gif", 30, 20, 2);
    testing::WriteTIFF(in() / "scan.tiff", 30, 20, 1);
    testing::WriteBMP(in() / "plain.bmp", 30, 21);
    testing::WritePNG(in() / "alpha.png", 30, 20);
    struct Case {
        const char* name;
        printspec::Spec spec;
        std::pair<double, double> size;
        const char* warn;
    };
    // Sizes are in whole points: A3 landscape is 420 × 297 mm, or 1190.55 × 841.89, and 6inch is 4
    // × 6 inches at 72 points an inch.
    const Case cases[] = {
        {"jpeg.png", SpecOf("A4"), {595, 842}, "扩展名与实际内容不一致，已按实际格式处理"},
        {"photo.jpg", SpecOf("A3", "landscape"), {1191, 842}, ""},
        {"anim.gif", SpecOf("6inch"), {288, 432}, "动图仅打印首帧"},
        {"scan.tiff", SpecOf("A4"), {595, 842}, "多页 TIFF 仅打印第一页"},
        {"plain.bmp", SpecOf("A4"), {595, 842}, ""},
        {"alpha.png", SpecOf("A4"), {595, 842}, ""},
    };
    for (const auto& c : cases) {
        const fs::path dest = out() / (std::string(c.name) + ".pdf");
        auto got = proc_->Prepare(Context::Background(), in() / c.name, dest, c.spec);
        ASSERT_TRUE(got) << c.name << ": " << got.error().Text();
        EXPECT_EQ(got->PageCount, 1);
        EXPECT_EQ(got->ContentHash.size(), 64u);
        EXPECT_EQ(got->Warn, c.warn);
        EXPECT_EQ(testing::PageSizes(dest), (std::vector<std::pair<double, double>>{c.size})) << c.name;
    }
    // Only the PDFs are left: no ".src.png", no ".tmp.pdf".
    for (const auto& name : Entries(out())) EXPECT_TRUE(name.ends_with(".pdf") && !name.ends_with(".tmp.pdf")) << name;
    struct stat st {};
    ASSERT_EQ(::stat(out().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((out() / "photo.jpg.pdf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    printspec::Spec bad;
    bad.PaperSize = "custom";
    bad.PaperHeightMM = 100;
    auto refused = proc_->Prepare(Context::Background(), in() / "photo.jpg", out() / "bad.pdf", bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(Refusal(refused.error()), (std::pair<std::string, std::string>{"invalid", "纸张尺寸无效"}));
    EXPECT_FALSE(fs::exists(out() / "bad.pdf"));
}

TEST_F(ProcessorTest, PreparePDFCopiesTheFileItOpened) {
    testing::WriteNumberedPDF(in() / "doc.pdf", 3);
    testing::WriteNumberedPDF(in() / "other.pdf", 5);
    // Read before the swap, since afterwards the path names the five-page file.
    const std::string original = testing::ReadAll(in() / "doc.pdf");
    // Swapped for another file the moment it was opened: what is copied is
    // still the file that was checked.
    SetAfterOpenHookForTesting([&](const fs::path& p) {
        // A rename replaces the directory entry, while an open descriptor keeps the old file.
        // Reopening by path would give 5 pages and other bytes.
        if (p.filename() == "doc.pdf") fs::rename(in() / "other.pdf", in() / "doc.pdf");
    });
    auto got = proc_->Prepare(Context::Background(), in() / "doc.pdf", out() / "a" / "doc.pdf", SpecOf("A4"));
    ASSERT_TRUE(got) << got.error().Text();
    EXPECT_EQ(got->PageCount, 3);
    EXPECT_EQ(got->Size, static_cast<int64_t>(original.size()));
    EXPECT_EQ(got->ContentHash.size(), 64u);
    EXPECT_EQ(testing::ReadAll(out() / "a" / "doc.pdf"), original);
    EXPECT_EQ(Entries(out() / "a"), (std::vector<std::string>{"doc.pdf"}));

    SetAfterOpenHookForTesting(nullptr);
    // The signature is there but no document follows; the failure must leave neither the target
    // nor its temporary.
    testing::WriteFile(in() / "bad.pdf", "%PDF-1.4 but nothing else");
    auto bad = proc_->Prepare(Context::Background(), in() / "bad.pdf", out() / "b" / "bad.pdf", SpecOf("A4"));
    ASSERT_FALSE(bad);
    EXPECT_FALSE(fs::exists(out() / "b" / "bad.pdf"));
    EXPECT_FALSE(fs::exists(out() / "b" / "bad.pdf.tmp"));
}

TEST_F(ProcessorTest, OfficeDocumentPreparedAfterInspectReusesTheConversion) {
    testing::WriteDocx(in() / "letter.docx", 1);
    auto inspected = proc_->Inspect(Context::Background(), in() / "letter.docx");
    ASSERT_TRUE(inspected) << inspected.error().LogText();
    EXPECT_EQ(inspected->Kind, "office");
    // Counted in the converted PDF, where the fake writes 2 pages; the hash below is that of the
    // .docx itself.
    EXPECT_EQ(inspected->PageCount, 2);
    EXPECT_EQ(inspected->ContentHash, testing::Sha256OfFile(in() / "letter.docx"));
    EXPECT_EQ(inspected->Warn, "");
    auto prepared = proc_->Prepare(Context::Background(), in() / "letter.docx", out() / "letter.pdf", SpecOf("A4"));
    ASSERT_TRUE(prepared) << prepared.error().LogText();
    // Still one: Prepare used the PDF that Inspect had converted.
    EXPECT_EQ(converter_->calls, 1);
    EXPECT_EQ(prepared->PageCount, 2);
    EXPECT_EQ(prepared->Size, static_cast<int64_t>(fs::file_size(out() / "letter.pdf")));

    testing::WriteWordBinary(in() / "old.doc", false);
    auto old = proc_->Inspect(Context::Background(), in() / "old.doc");
    ASSERT_TRUE(old) << old.error().LogText();
    EXPECT_EQ(old->Warn, "旧版 Office 格式，版式可能与原文件略有差异");

    // This needs a document unlike letter.docx, as a reused conversion would still have 2 pages.
    // The page limit applies to the converted PDF.
    converter_->pages = 5001;
    testing::WriteDocx(in() / "long.docx", 2);
    auto tooLong = proc_->Inspect(Context::Background(), in() / "long.docx");
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(Refusal(tooLong.error()),
              (std::pair<std::string, std::string>{"too_many_pages", "Word/Excel 转换后页数 5001 超过 5000 页上限"}));
}

}  // namespace
}  // namespace tellam::infra::docproc
