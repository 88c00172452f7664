/*
 * Tests the narrowing of permissions and the creation of private files on real files, folders and
 * links. Modes are set with an explicit chmod and read back with lstat, so neither the umask nor a
 * link can distort what is compared.
 */
#include "platform/fs/file_mode.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace tellam::platform::fs {
namespace {

mode_t ModeBitsOf(const std::filesystem::path& p) {
    struct stat st{};
    ::lstat(p.c_str(), &st);
    // Includes the set-id and sticky bits, so an unexpected change to those would show as well.
    return st.st_mode & 07777;
}

TEST(FileMode, NarrowToOwnerTakesOffGroupAndOthersOnly) {
    testing::TempDir dir;
    struct Case {
        const char* name;
        bool folder;
        mode_t before, after;
        bool changed;
    };
    // The cases cover files and folders, modes that are already narrow, and owner bits that must
    // survive: 0444 has to end as 0400, not 0600.
    const Case cases[] = {
        {"wide-file", false, 0644, 0600, true},
        {"open-file", false, 0777, 0700, true},
        {"narrow-file", false, 0600, 0600, false},
        {"read-only-file", false, 0444, 0400, true},
        {"wide-folder", true, 0755, 0700, true},
        {"narrow-folder", true, 0700, 0700, false},
    };
    for (const Case& c : cases) {
        const auto path = dir.path() / c.name;
        if (c.folder) {
            std::filesystem::create_directory(path);
        } else {
            std::ofstream(path) << "x";
        }
        // The umask shapes the mode at creation, so the starting mode is set explicitly.
        ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
        auto changed = NarrowToOwner(path);
        ASSERT_TRUE(changed) << changed.error().Text();
        EXPECT_EQ(*changed, c.changed) << c.name;
        EXPECT_EQ(ModeBitsOf(path), c.after) << c.name;
    }
    EXPECT_FALSE(NarrowToOwner(dir.path() / "missing").value());
}

TEST(FileMode, LinksAreNeverFollowed) {
    testing::TempDir dir;
    const auto target = dir.path() / "target";
    std::ofstream(target) << "x";
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    std::filesystem::create_symlink(target, dir.path() / "link");
    EXPECT_FALSE(NarrowToOwner(dir.path() / "link").value());
    // The target is still 0644, so the call did not reach through the link.
    EXPECT_EQ(ModeBitsOf(target), 0644u);
}

TEST(FileMode, CreatePrivateFileMakesAMissingFileOnly) {
    testing::TempDir dir;
    const auto path = dir.path() / "data.db";
    // Umask 0 removes nothing, so 0600 must come from the function itself.
    const mode_t old_umask = ::umask(0);
    ASSERT_TRUE(CreatePrivateFile(path));
    ::umask(old_umask);
    EXPECT_EQ(ModeBitsOf(path), 0600u);
    std::ofstream(path) << "kept";
    // The second call meets a file with content, which must neither fail nor be truncated.
    ASSERT_TRUE(CreatePrivateFile(path));
    std::ifstream in(path);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "kept");
    // A missing parent gives ENOENT rather than EEXIST, so it is reported as a failure.
    EXPECT_FALSE(CreatePrivateFile(dir.path() / "missing" / "data.db"));
}

}  // namespace
}  // namespace tellam::platform::fs
