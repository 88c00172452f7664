/*
 * Checks atomic replacement, folder creation and the recognition of temporary names against a real
 * temporary folder. The parameterised suite repeats one scenario for each fault that can be
 * injected, and compares the content and the number of entries afterwards. The fault is global
 * state, so the fixture clears it after each run.
 */
#include "platform/fs/atomic_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace tellam::platform::fs {
namespace {

mode_t PermissionsOf(const std::filesystem::path& p) {
    struct stat st{};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(AtomicFile, WritesWholeFileWithRequestedMode) {
    testing::TempDir dir;
    auto file = dir.path() / "a.json";
    ASSERT_TRUE(WriteFileAtomic(file, "first", FileMode::Private));
    ASSERT_TRUE(WriteFileAtomic(file, "second", FileMode::Private));
    EXPECT_EQ(ReadFile(file).value(), "second");
    EXPECT_EQ(PermissionsOf(file), 0600u);
    ASSERT_TRUE(WriteFileAtomic(dir.path() / "b", "x", FileMode::Shared));
    EXPECT_EQ(PermissionsOf(dir.path() / "b"), 0644u);
}

class AtomicFileFault : public ::testing::TestWithParam<WriteFault> {
protected:
    // Runs even when an assertion ended the test early. A fault left set would break the writes of
    // later tests.
    void TearDown() override { SetWriteFaultForTesting(WriteFault::None); }
};

TEST_P(AtomicFileFault, FailureLeavesOldContentAndNoTemporaryFile) {
    testing::TempDir dir;
    auto file = dir.path() / "c.yaml";
    ASSERT_TRUE(WriteFileAtomic(file, "old", FileMode::Private));
    // Set only after the old content is in place, since that write passes through the same stages.
    SetWriteFaultForTesting(GetParam());
    EXPECT_FALSE(WriteFileAtomic(file, "new", FileMode::Private));
    SetWriteFaultForTesting(WriteFault::None);
    EXPECT_EQ(ReadFile(file).value(), "old");
    size_t entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    // The target alone. A temporary file left behind would make it 2.
    EXPECT_EQ(entries, 1u);
}

INSTANTIATE_TEST_SUITE_P(EachStage, AtomicFileFault,
                         ::testing::Values(WriteFault::Create, WriteFault::Write, WriteFault::Sync,
                                           WriteFault::Rename));

TEST(AtomicFile, ReadMissingIsNotFound) {
    testing::TempDir dir;
    auto r = ReadFile(dir.path() / "nope");
    ASSERT_FALSE(r);
    EXPECT_TRUE(IsNotFound(r.error()));
    // Neither "x" nor "x/y" exists yet, so the parent has to be created on the way.
    EXPECT_TRUE(EnsureDir(dir.path() / "x" / "y"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "x" / "y"));
}

TEST(AtomicFile, FoldersAreCreatedWithTheRequestedModeWhateverTheUmask) {
    testing::TempDir dir;
    // With umask 0 nothing is masked out, so the modes checked below come from EnsureDir alone.
    const mode_t old_umask = ::umask(0);
    ASSERT_TRUE(EnsureDir(dir.path() / "data" / "logs"));
    ASSERT_TRUE(EnsureDir(dir.path() / "autostart", DirMode::Shared));
    ::umask(old_umask);
    EXPECT_EQ(PermissionsOf(dir.path() / "data"), 0700u);
    EXPECT_EQ(PermissionsOf(dir.path() / "data" / "logs"), 0700u);
    EXPECT_EQ(PermissionsOf(dir.path() / "autostart"), 0755u);
}

TEST(AtomicFile, RecognisesItsOwnTemporaryNames) {
    // 18446744073709551615 is the largest 64-bit value, and so the longest number a temporary name
    // can carry.
    for (const char* name : {"config.yaml.tmp-123", "session.json.tmp-18446744073709551615", "a.tmp-0"})
        EXPECT_TRUE(IsAtomicWriteTemporary(name)) << name;
    // Each name breaks one part of the pattern: no mark, no digits after it, no target before it,
    // or something other than digits at the end.
    for (const char* name : {"config.yaml", "notes.tmp-", ".tmp-12", "a.tmp-12x", "a.tmp-1.bak", "a.tmp"})
        EXPECT_FALSE(IsAtomicWriteTemporary(name)) << name;
}

}  // namespace
}  // namespace tellam::platform::fs
