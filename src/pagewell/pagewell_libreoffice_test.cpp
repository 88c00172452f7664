// pagewell over the real LibreOffice. Each conversion starts LibreOffice
// with a fresh profile (a couple of seconds), so these are few; each runs
// with its own folders under the test's temporary folder and can run beside
// the others.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "pagewell/testing/pagewell_run.h"
#include "testing/office_documents.h"
#include "testing/temp_dir.h"

namespace tellam::pagewell {
namespace {

namespace fs = std::filesystem;
using testsupport::Keys;
using testsupport::OneRecord;
using testsupport::RunPagewell;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The pages of a PDF as LibreOffice writes it (page objects in the clear).
int PageCount(const fs::path& pdf) {
    const std::string text = ReadAll(pdf);
    static const std::regex page(R"(/Type\s*/Page[^s])");
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), page), std::sregex_iterator()));
}

class RealOffice : public ::testing::Test {
protected:
    // LibreOffice's start alone can take a minute on a loaded machine; the
    // time limit has tests of its own with a stand-in office.
    std::vector<std::string> Convert(const fs::path& input, const fs::path& output) {
        return {"convert", "--input", input.string(), "--output", output.string(), "--timeout", "600"};
    }
    // Nothing of a run may be left: no LibreOffice working on our folders,
    // no profile or output folder.
    void ExpectNothingLeft() {
        EXPECT_TRUE(testsupport::ProcessesMentioning(dir_.path().string()).empty());
        EXPECT_TRUE(testsupport::RunFolders(dir_.path()).empty());
    }
    testing::TempDir dir_;
};

TEST_F(RealOffice, AThreeSheetWorkbookBecomesOnePdfWithItsPages) {
    const auto input = dir_.path() / "三张表.xlsx";
    testing::WriteXlsx(input, 3);
    const auto output = dir_.path() / "out.pdf";
    const auto ran = RunPagewell(Convert(input, output));
    ASSERT_EQ(ran.code, 0) << ran.out << ran.err;
    const auto r = OneRecord(ran.out);
    EXPECT_EQ(Keys(r), (std::vector<std::string>{"ok", "engine", "engineName", "engineVersion", "input", "output",
                                                 "durationMs"}));
    EXPECT_EQ(r["engine"], "lo-excel");
    EXPECT_EQ(r["engineName"], "LibreOffice");
    EXPECT_EQ(r["input"], input.string());
    EXPECT_EQ(r["output"], output.string());
    EXPECT_EQ(ReadAll(output).substr(0, 5), "%PDF-");
    EXPECT_GE(PageCount(output), 3);
    ExpectNothingLeft();
}

TEST_F(RealOffice, ATruncatedDocumentFailsToOpenAndLeavesNoOutput) {
    const auto whole = dir_.path() / "whole.docx";
    testing::WriteDocx(whole, 2);
    const auto input = dir_.path() / "truncated.docx";
    std::ofstream(input, std::ios::binary) << ReadAll(whole).substr(0, 300);
    const auto output = dir_.path() / "out.pdf";
    const auto ran = RunPagewell(Convert(input, output));
    EXPECT_EQ(ran.code, 5);
    const auto r = OneRecord(ran.out);
    EXPECT_EQ(r["code"], "office_convert_failed");
    EXPECT_EQ(r["stage"], "open");
    EXPECT_EQ(r["message"], "无法打开文档（可能已损坏或被占用）");
    EXPECT_FALSE(fs::exists(output));
    ExpectNothingLeft();
}

// Documents come from outside: a linked picture, a WEBSERVICE() cell and a
// macro bound to the document's load must reach nothing and run nothing.
// (LibreOffice with its default settings fetches that picture.)
TEST_F(RealOffice, DocumentsFromOutsideFetchNothingAndRunNoMacro) {
    testing::LoopbackListener listener;
    const auto picture = dir_.path() / "picture.docx";
    testing::WriteDocxWithRemotePicture(picture, listener.url("/logo.png"));
    const auto webservice = dir_.path() / "webservice.xlsx";
    testing::WriteXlsxWithWebService(webservice, listener.url("/rates"));
    // LibreOffice picks its importer by content, so an OpenDocument file
    // named ".docx" is read with its macros.
    const auto marker = dir_.path() / "macro-ran";
    const auto macro = dir_.path() / "macro.docx";
    testing::WriteOdtWithLoadMacro(macro, marker);
    for (const auto& input : {picture, webservice, macro}) {
        const auto output = dir_.path() / (input.stem().string() + ".pdf");
        const auto ran = RunPagewell(Convert(input, output));
        EXPECT_EQ(ran.code, 0) << input << ran.out;
        EXPECT_GE(PageCount(output), 1) << input;
    }
    EXPECT_EQ(listener.connections(), 0);
    EXPECT_FALSE(fs::exists(marker));
    ExpectNothingLeft();
}

TEST_F(RealOffice, AFullProbeReportsLibreOfficeWithItsVersion) {
    const auto ran = RunPagewell({"probe"});
    EXPECT_EQ(ran.code, 0);
    const auto r = OneRecord(ran.out);
    ASSERT_EQ(r["probes"].size(), 6u);
    for (int i : {4, 5}) {
        const auto& row = r["probes"][i];
        EXPECT_EQ(Keys(row), (std::vector<std::string>{"kind", "progId", "engine", "available", "name", "version"}));
        EXPECT_EQ(row["engine"], "lo-" + row["kind"].get<std::string>());
        EXPECT_EQ(row["available"], true);
        EXPECT_EQ(row["name"], "LibreOffice");
        EXPECT_TRUE(std::regex_match(row["version"].get<std::string>(), std::regex(R"(\d+(\.\d+)+)")));
    }
}

}  // namespace
}  // namespace tellam::pagewell
