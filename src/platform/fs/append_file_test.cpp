/*
 * Runs the append helpers on real files in a temporary folder and checks content, permission bits
 * and error text. The umask is changed only around the call that creates the file, because it
 * belongs to the whole process.
 */
#include "platform/fs/append_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace tellam::platform::fs {
namespace {

mode_t ModeOf(const std::filesystem::path& p) {
    struct stat st{};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(AppendFileTest, CreatesWithTheModeAndAppendsToAnExistingFile) {
    testing::TempDir tmp;
    const auto path = tmp.path() / "a.log";
    const mode_t old_umask = ::umask(0077);  // must not narrow Shared to 0600
    auto fd = OpenForAppend(path, FileMode::Shared);
    ::umask(old_umask);
    ASSERT_TRUE(fd) << fd.error().Text();
    ASSERT_TRUE(WriteAll(fd->Get(), "one\n"));
    fd->Reset();
    EXPECT_EQ(ModeOf(path), 0644);

    // 0640 differs from both Shared (0644) and Private (0600), so a mode reset by the second open
    // would show up either way.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    fd = OpenForAppend(path, FileMode::Private);
    ASSERT_TRUE(fd);
    ASSERT_TRUE(WriteAll(fd->Get(), "two\n"));
    fd->Reset();
    EXPECT_EQ(ModeOf(path), 0640) << "an existing file keeps its mode";
    EXPECT_EQ(*ReadFile(path), "one\ntwo\n");
}

TEST(AppendFileTest, ReportsTheSystemReason) {
    testing::TempDir tmp;
    auto fd = OpenForAppend(tmp.path() / "missing" / "a.log", FileMode::Private);
    ASSERT_FALSE(fd);
    EXPECT_EQ(fd.error().Text(), "文件或文件夹不存在");
    // Descriptor -1 makes the very first write fail with EBADF.
    EXPECT_FALSE(WriteAll(-1, "x"));
}

}  // namespace
}  // namespace tellam::platform::fs
