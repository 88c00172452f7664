/*
 * Covers the creating variant of the atomic write: success, a target that is already there, and a
 * failure of another kind. Each test checks the reported stage together with the result, because
 * callers use both.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/atomic_file.h"
#include "testing/temp_dir.h"

namespace tellam::platform::fs {
namespace {

size_t EntriesIn(const std::filesystem::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

TEST(CreateFileAtomic, CreatesAMissingFile) {
    testing::TempDir dir;
    auto file = dir.path() / "install";
    // Starts at a failure stage, so the None expected below must have been set by the call.
    WriteStage failed = WriteStage::Create;
    ASSERT_TRUE(CreateFileAtomic(file, "data", FileMode::Private, failed));
    EXPECT_EQ(failed, WriteStage::None);
    EXPECT_EQ(ReadFile(file).value(), "data");
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(CreateFileAtomic, NeverReplacesAnExistingFile) {
    testing::TempDir dir;
    auto file = dir.path() / "install";
    ASSERT_TRUE(WriteFileAtomic(file, "old", FileMode::Private));
    WriteStage failed = WriteStage::None;
    auto st = CreateFileAtomic(file, "new", FileMode::Private, failed);
    ASSERT_FALSE(st);
    EXPECT_TRUE(IsAlreadyExists(st.error()));
    // The existing target is noticed only at the final move, after the data has been written in
    // full.
    EXPECT_EQ(failed, WriteStage::Rename);
    EXPECT_EQ(ReadFile(file).value(), "old");
    EXPECT_EQ(EntriesIn(dir.path()), 1u) << "the temporary file must be removed";
}

TEST(CreateFileAtomic, OtherFailuresAreNotAlreadyExists) {
    testing::TempDir dir;
    WriteStage failed = WriteStage::None;
    auto st = CreateFileAtomic(dir.path() / "missing-folder" / "install", "x", FileMode::Private, failed);
    ASSERT_FALSE(st);
    EXPECT_FALSE(IsAlreadyExists(st.error()));
    // The temporary file goes into the target's folder, so a missing folder already stops the
    // first step.
    EXPECT_EQ(failed, WriteStage::Create);
}

}  // namespace
}  // namespace tellam::platform::fs
