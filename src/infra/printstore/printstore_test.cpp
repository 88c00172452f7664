/*
 * Runs Store against real directories: name checks, refusal of symbolic links, creation and
 * removal of order folders, and the sweep that deletes old folders. The fixture opens the root one
 * level below a temporary directory, so a test can put a link target or a second root outside the
 * store and still stay within that directory. Error texts are compared literally, so rewording a
 * message in Store also means changing the table here.
 */
#include "infra/printstore/printstore.h"

#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace tellam::infra::printstore {
namespace {

namespace fs = std::filesystem;

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto s = Store::NewAt(dir_.path() / "print-jobs");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests dereference store_
        // without checking it.
        ASSERT_TRUE(s) << s.error().Text();
        store_.emplace(*s);
    }
    const fs::path& root() const { return store_->Root(); }

    testing::TempDir dir_;
    std::optional<Store> store_;
};

TEST_F(StoreTest, ChecksNamesInOrder) {
    struct Case {
        const char* rel;
        const char* error;  // null: resolves to `want` below the root
        const char* want;
    };
    // Several rows would fail more than one check, and the expected text fixes which comes first.
    // "C:\jobs\a.pdf" holds a colon but must be reported as absolute, while "C:jobs", with no
    // separator after the drive, falls through to the illegal character check. Backslashes split
    // names just as slashes do.
    const Case cases[] = {
        {"   ", "打印文件路径为空", nullptr},
        {"", "打印文件路径为空", nullptr},
        {"C:\\jobs\\a.pdf", "打印文件路径不能是绝对路径", nullptr},
        {"c:/jobs", "打印文件路径不能是绝对路径", nullptr},
        {"/etc/passwd", "打印文件路径不能是绝对路径", nullptr},
        {"\\\\host\\share\\a.pdf", "打印文件路径不能是绝对路径", nullptr},
        {"//host/share", "打印文件路径不能是绝对路径", nullptr},
        {"C:jobs", "打印文件路径包含非法字符", nullptr},
        {"a/b:c", "打印文件路径包含非法字符", nullptr},
        {"a/../b", "打印文件路径包含上级目录引用", nullptr},
        {"a\\..", "打印文件路径包含上级目录引用", nullptr},
        {".", "打印文件路径非法", nullptr},
        {"./", "打印文件路径非法", nullptr},
        {".\\.", "打印文件路径非法", nullptr},
        {"a/./b", nullptr, "a/b"},
        {" a\\\\b//c.pdf ", nullptr, "a/b/c.pdf"},
    };
    for (const auto& c : cases) {
        auto got = store_->Resolve(c.rel);
        if (c.error != nullptr) {
            ASSERT_FALSE(got) << c.rel;
            EXPECT_EQ(got.error().Text(), c.error) << c.rel;
        } else {
            ASSERT_TRUE(got) << c.rel << ": " << got.error().Text();
            EXPECT_EQ(*got, root() / c.want) << c.rel;
        }
    }
    auto within = store_->ResolveWithin("order", "x/./y.pdf");
    ASSERT_TRUE(within);
    EXPECT_EQ(*within, root() / "order/x/y.pdf");
    // Joined first and checked later, this would name "x" directly below the root, which is inside
    // the store but outside "order". The folder itself is the limit.
    EXPECT_FALSE(store_->ResolveWithin("order", "../x"));
    EXPECT_FALSE(store_->ResolveWithin("/tmp", "x"));
}

TEST_F(StoreTest, RefusesPathsThroughLinks) {
    fs::create_directories(root() / "order");
    fs::create_directory_symlink(dir_.path(), root() / "out");
    // Nothing creates "secret", so this link dangles: the refusal must not depend on the target
    // being there.
    fs::create_symlink(dir_.path() / "secret", root() / "order" / "file.pdf");
    for (const char* rel : {"out", "out/x.pdf", "order/file.pdf"}) {
        auto got = store_->Resolve(rel);
        ASSERT_FALSE(got) << rel;
        EXPECT_EQ(got.error().Text(), "打印文件路径越界") << rel;
    }
    // A missing file in a real folder resolves, so the refusals above come from the links and not
    // from absence.
    EXPECT_TRUE(store_->Resolve("order/new.pdf"));
    // Following the link here would delete the temporary directory that holds the root, hence the
    // check that it survives.
    EXPECT_FALSE(store_->Remove("out"));
    EXPECT_TRUE(fs::exists(dir_.path()));
    EXPECT_FALSE(store_->Exists("out"));
}

TEST_F(StoreTest, OrderFoldersRemoveAndExists) {
    struct stat st {};
    ASSERT_EQ(::stat(root().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    auto a = store_->CreateOrderDir();
    auto b = store_->CreateOrderDir();
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    // Both folders can be created within the same second, so the 16 hex digits have to keep their
    // names apart.
    EXPECT_TRUE(std::regex_match(*a, std::regex("[0-9]{8}-[0-9]{6}-[0-9a-f]{16}"))) << *a;
    ASSERT_EQ(::stat((root() / *a).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(store_->Exists(*a));

    std::ofstream(root() / *a / "f.pdf") << "x";
    // The file is there, yet the answer is false: Exists is true for the folder but not for a
    // regular file in it.
    EXPECT_FALSE(store_->Exists(*a + "/f.pdf"));
    EXPECT_FALSE(store_->Exists("../x"));
    ASSERT_TRUE(store_->Remove(*a));
    EXPECT_FALSE(fs::exists(root() / *a));
    EXPECT_TRUE(store_->Remove(*a)) << "gone already is no failure";
    EXPECT_FALSE(store_->Remove("."));
    EXPECT_TRUE(fs::exists(root()));
}

TEST_F(StoreTest, CleanupKeepsCacheFilesKeptAndYoung) {
    for (const char* d : {".cache/office", "old", "kept", "young"}) fs::create_directories(root() / d);
    std::ofstream(root() / "loose.txt") << "x";
    fs::create_directory_symlink(dir_.path() / "elsewhere", root() / "link");
    fs::create_directories(dir_.path() / "elsewhere");
    // 3600 seconds is 60 minutes, twice the 30 minute age limit used below. The times are set
    // after all entries exist, because adding "office" to ".cache" would refresh the folder's
    // modification time.
    const auto past = std::time(nullptr) - 3600;
    for (const char* d : {".cache", "old", "kept"}) {
        struct utimbuf t{past, past};
        ASSERT_EQ(::utime((root() / d).c_str(), &t), 0);
    }
    auto n = store_->CleanupOrphans({"kept"}, std::chrono::minutes(30));
    ASSERT_TRUE(n) << n.error().Text();
    // Only "old" qualifies: "kept" is named by the caller, "young" is too recent, ".cache" stays
    // despite its age, and the loose file and the link are not folders of the store.
    EXPECT_EQ(*n, 1);
    EXPECT_FALSE(fs::exists(root() / "old"));
    for (const char* e : {".cache/office", "kept", "young", "loose.txt", "link"}) {
        // symlink_status looks at the link itself, so a surviving link counts whatever its target
        // is.
        EXPECT_TRUE(fs::exists(fs::symlink_status(root() / e))) << e;
    }
    EXPECT_TRUE(fs::exists(dir_.path() / "elsewhere"));

    auto all = store_->CleanupOrphans({}, std::chrono::seconds(0));
    ASSERT_TRUE(all);
    // With no names to keep and an age of zero, "kept" and "young" go as well, which makes two.
    EXPECT_EQ(*all, 2);
    EXPECT_TRUE(fs::exists(root() / ".cache"));

    auto missing = Store::NewAt(dir_.path() / "gone");
    ASSERT_TRUE(missing);
    // The root disappears after the store was opened; a sweep then reports zero removals instead
    // of an error.
    fs::remove(dir_.path() / "gone");
    auto none = missing->CleanupOrphans({}, std::chrono::seconds(0));
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, 0);
}

}  // namespace
}  // namespace tellam::infra::printstore
