/*
 * These tests build archives from a few in-memory files and check the finished bytes in two ways.
 * Entries walks the central directory by hand to get names, methods and raw time fields, then has
 * libzip open the same bytes and decompress each entry by name. The first test compares both views
 * with what went in and builds the archive a second time to show that the bytes repeat. The second
 * puts one bad path beside a good one and expects an error instead of a partial archive.
 */
#include "infra/connector/skill_zip.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tellam::infra::connector {
namespace {

// The four time fields start at 0xffff, so a field that was never read from the archive cannot
// pass the later checks for 0.
struct Entry {
    std::string name;
    uint16_t method = 0;
    uint16_t time = 0xffff;
    uint16_t date = 0xffff;
    uint16_t localTime = 0xffff;
    uint16_t localDate = 0xffff;
    std::string data;
};

// Zip numbers are little-endian: the bytes 50 4b read as 0x4b50. The cast to uint8_t keeps a byte
// of 0x80 or more from being sign-extended into the high half.
uint16_t U16(const std::string& b, std::size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
uint32_t U32(const std::string& b, std::size_t at) { return uint32_t(U16(b, at)) | uint32_t(U16(b, at + 2)) << 16; }

// The entries as the central directory lists them, with the header fields
// libzip's reader would turn into times, and each entry's bytes as libzip
// reads them back.
std::vector<Entry> Entries(const std::string& zip) {
    std::vector<Entry> out;
    // The end record is 22 bytes long when the archive has no comment, so it starts that far from
    // the end.
    const std::size_t end = zip.size() - 22;
    EXPECT_EQ(U32(zip, end), 0x06054b50u);
    std::size_t at = U32(zip, end + 16);
    for (uint16_t i = 0; i < U16(zip, end + 10); ++i) {
        Entry e;
        e.method = U16(zip, at + 10);
        e.time = U16(zip, at + 12);
        e.date = U16(zip, at + 14);
        const uint16_t n = U16(zip, at + 28);
        e.name = zip.substr(at + 46, n);
        const std::size_t local = U32(zip, at + 42);
        e.localTime = U16(zip, local + 10);
        e.localDate = U16(zip, local + 12);
        out.push_back(e);
        // A directory record is 46 fixed bytes, then name, extra field and comment. With neither
        // of the last two, "tellam-member/b/a.md" (20 bytes) moves on by 66.
        at += 46 + std::size_t(n) + U16(zip, at + 30) + U16(zip, at + 32);
    }

    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(zip.data(), zip.size(), 0, &err);
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    EXPECT_NE(z, nullptr) << zip_error_strerror(&err);
    if (z == nullptr) return out;
    for (Entry& e : out) {
        zip_file_t* f = zip_fopen(z, e.name.c_str(), 0);
        EXPECT_NE(f, nullptr) << e.name;
        if (f == nullptr) continue;
        char buf[4096];
        zip_int64_t got;
        while ((got = zip_fread(f, buf, sizeof buf)) > 0) e.data.append(buf, std::size_t(got));
        zip_fclose(f);
    }
    zip_close(z);
    zip_error_fini(&err);
    return out;
}

TEST(SkillZip, EntriesInWalkOrderDeflatedWithoutTimesAndWithTheVersion) {
    const std::string big(4000, 'a');
    // Given out of order; "b-c" sorts before "b/…" as text but after it in a
    // walk, since the folder "b" is visited by its own name.
    const std::vector<SkillFile> files = {
        {"skill/tellam-member/b-c.md", "dash"},
        {"skill/tellam-member/scripts/x.py", "# {{VERSION}} and {{VERSION}}\n"},
        {"skill/tellam-member/b/z.md", "z"},
        {"skill/tellam-member/SKILL.md", "version: \"{{VERSION}}\"\n{{VERSION"},
        {"skill/tellam-member/b/a.md", big},
    };
    auto zip = BuildSkillZip(files, "1.4.2");
    ASSERT_TRUE(zip) << zip.error().Text();

    const std::vector<Entry> got = Entries(*zip);
    std::vector<std::string> names;
    for (const Entry& e : got) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"tellam-member/SKILL.md", "tellam-member/b/a.md", "tellam-member/b/z.md",
                                               "tellam-member/b-c.md", "tellam-member/scripts/x.py"}));
    for (const Entry& e : got) {
        EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << e.name;
        EXPECT_EQ(e.time, 0) << e.name;
        EXPECT_EQ(e.date, 0) << e.name;
        EXPECT_EQ(e.localTime, 0) << e.name;
        EXPECT_EQ(e.localDate, 0) << e.name;
    }
    ASSERT_EQ(got.size(), 5u);
    // The second "{{VERSION" lacks its closing braces, so it is no placeholder and must come
    // through unchanged.
    EXPECT_EQ(got[0].data, "version: \"1.4.2\"\n{{VERSION");
    EXPECT_EQ(got[1].data, big);
    EXPECT_EQ(got[4].data, "# 1.4.2 and 1.4.2\n");

    // No time in the archive: the same files give the same bytes.
    auto again = BuildSkillZip(files, "1.4.2");
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *zip);
}

TEST(SkillZip, AFileOutsideTheSkillFolderFailsTheArchive) {
    // In turn: another folder, the folder itself with nothing below it, a ".." component, and a
    // folder whose name merely begins with the skill's.
    for (const char* path : {"skill/other/SKILL.md", "skill/tellam-member/", "skill/tellam-member/../x.md",
                             "skill/tellam-memberX/a.md"}) {
        const std::vector<SkillFile> files = {{"skill/tellam-member/SKILL.md", "a"}, {path, "b"}};
        auto zip = BuildSkillZip(files, "1.0.0");
        ASSERT_FALSE(zip) << path;
        EXPECT_EQ(zip.error().Text(), std::string("技能文件路径异常：") + path);
    }
}

}  // namespace
}  // namespace tellam::infra::connector
