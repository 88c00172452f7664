/*
 * Writes sample office documents into a temporary folder and checks both the encryption verdict
 * and how the reader copes with damaged containers. The damaged samples are made by changing bytes
 * of a valid workbook, so their offsets depend on the layout that the testing helper writes.
 */
#include "pagewell/compound_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "testing/office_documents.h"
#include "testing/temp_dir.h"

namespace tellam::pagewell {
namespace {

namespace fs = std::filesystem;

std::string FileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CompoundFile, TellsEncryptedDocumentsByTheirContainer) {
    testing::TempDir dir;
    const auto p = [&](const char* name) { return dir.path() / name; };
    testing::WriteEncryptedOoxml(p("locked.docx"));
    testing::WriteWordBinary(p("locked.doc"), true);
    testing::WriteWordBinary(p("plain.doc"), false);
    testing::WriteExcelBinary(p("locked.xls"), true);
    testing::WriteExcelBinary(p("small-locked.xls"), true, true);
    testing::WriteExcelBinary(p("plain.xls"), false);
    testing::WriteDocx(p("zip.docx"), 1);
    // File and extension vary separately, because the extension chooses the test: "locked.doc"
    // judged as ".docx" is not encrypted, since it has no "EncryptionInfo" entry.
    struct Case {
        const char* file;
        const char* ext;
        bool encrypted;
    } cases[] = {
        {"locked.docx", ".docx", true},  {"locked.docx", ".xlsm", true},  {"locked.doc", ".doc", true},
        {"plain.doc", ".doc", false},    {"locked.xls", ".xls", true},    {"small-locked.xls", ".xls", true},
        {"plain.xls", ".xls", false},    {"zip.docx", ".docx", false},    {"locked.doc", ".docx", false},
        {"missing.doc", ".doc", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsEncryptedDocument(p(c.file), c.ext), c.encrypted) << c.file << c.ext;
}

TEST(CompoundFile, DamagedFilesAreNoCompoundFiles) {
    testing::TempDir dir;
    const auto whole = dir.path() / "whole.xls";
    testing::WriteExcelBinary(whole, true);
    const std::string bytes = FileBytes(whole);
    const auto truncated = dir.path() / "truncated.xls";
    // 700 bytes keep the 512-byte header but only 188 bytes of sector 0, where the FAT lies, so
    // its full-sector read fails. The temporary stream closes at the end of the statement, before
    // the file is opened.
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, 700);
    EXPECT_FALSE(CompoundFile::Open(truncated));
    EXPECT_FALSE(IsEncryptedDocument(truncated, ".xls"));

    // A FAT whose chain points back at itself: reading ends all the same,
    // bounded by the stream's size.
    std::string looped = bytes;
    const std::size_t firstData = 512 + 3 * 4;  // the FAT entry of sector 3, the workbook's first
    // The entry is little-endian, so the bytes 3, 0, 0, 0 make sector 3 its own successor.
    for (int b = 0; b < 4; ++b) looped[firstData + b] = static_cast<char>(b == 0 ? 3 : 0);
    const auto loop = dir.path() / "loop.xls";
    std::ofstream(loop, std::ios::binary) << looped;
    auto cf = CompoundFile::Open(loop);
    ASSERT_TRUE(cf);
    const auto read = cf->ReadStream("Workbook", 1 << 20);
    ASSERT_TRUE(read);
    // Ten passes over the same 512-byte sector give 5120 bytes, which are cut to the stream's
    // 5000.
    EXPECT_EQ(read->size(), 5000u);

    // A header that moves the mini stream cutoff is refused.
    std::string cutoff = bytes;
    cutoff[0x39] = '\x7F';
    const auto moved = dir.path() / "cutoff.xls";
    std::ofstream(moved, std::ios::binary) << cutoff;
    EXPECT_FALSE(CompoundFile::Open(moved));
}

}  // namespace
}  // namespace tellam::pagewell
