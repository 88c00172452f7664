/*
 * Runs Tidy on real files in a temporary folder. Make lays out entries with exact modes, then the
 * tests check modes, existence and what the memory sink recorded. The cases cover narrowing,
 * removal of temporaries and a missing folder.
 */
#include "infra/datafolder/tidy.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace tellam::infra::datafolder {
namespace {

namespace stdfs = std::filesystem;

// Uses lstat so that a link would report its own mode. The mask drops the file type and keeps the
// permission, set-id and sticky bits.
mode_t ModeOf(const stdfs::path& p) {
    struct stat st{};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

class TidyTest : public ::testing::Test {
protected:
    stdfs::path Dir() const { return tmp_.path() / "tellam"; }

    void Make(const stdfs::path& rel, mode_t mode, bool folder = false) {
        const stdfs::path p = Dir() / rel;
        stdfs::create_directories(folder ? p : p.parent_path());
        if (!folder) std::ofstream(p) << "x";
        // The mode is set explicitly because the umask would trim the one given at creation.
        ASSERT_EQ(::chmod(p.c_str(), mode), 0) << p;
    }

    std::vector<nlohmann::ordered_json> Records(const std::string& msg) const {
        std::vector<nlohmann::ordered_json> out;
        for (auto& r : sink_->Records())
            if (r["msg"] == msg) out.push_back(r);
        return out;
    }

    testing::TempDir tmp_;
    std::shared_ptr<logger::MemorySink> sink_ = std::make_shared<logger::MemorySink>();
    logger::Logger log_{sink_};
};

TEST_F(TidyTest, AFolderLeftOpenToOthersBecomesTheOwnersAlone) {
    Make("", 0755, true);
    Make("data.db", 0644);
    Make("data.db-wal", 0664);
    Make("logs", 0775, true);
    Make("logs/app.log", 0644);
    Make("uploads", 0755, true);
    Make("uploads/logo.png", 0644);
    Make("session.json", 0600);
    stdfs::create_symlink("/etc/hostname", Dir() / "link");  // never followed
    // Taken before the run, so the later comparison shows that the link's target kept its mode,
    // whatever that mode is here.
    const mode_t hostname = ModeOf("/etc/hostname");

    Tidy(Dir(), log_);

    for (const char* folder : {"", "logs", "uploads"}) EXPECT_EQ(ModeOf(Dir() / folder), 0700u) << folder;
    for (const char* file : {"data.db", "data.db-wal", "logs/app.log", "uploads/logo.png", "session.json"})
        EXPECT_EQ(ModeOf(Dir() / file), 0600u) << file;
    EXPECT_EQ(ModeOf("/etc/hostname"), hostname);
    auto said = Records("数据目录中有其他用户可以访问的文件或文件夹，已改为仅本用户可用");
    ASSERT_EQ(said.size(), 1u);
    // Three folders (the root, logs, uploads) and four files change. session.json is already 0600
    // and the link is skipped, which leaves 7.
    EXPECT_EQ(said[0]["count"], 7);

    // A second start finds nothing to say.
    const size_t before = sink_->Lines().size();
    Tidy(Dir(), log_);
    EXPECT_EQ(sink_->Lines().size(), before);
}

TEST_F(TidyTest, StaleTemporariesOfAtomicWritesAreRemovedAndNothingElse) {
    Make("config.yaml", 0600);
    Make("config.yaml.tmp-8812734", 0600);
    Make("session.json.tmp-1", 0600);
    Make("uploads/logo.png.tmp-42", 0600);
    // No digits follow ".tmp-" here, so this is not an atomic-write temporary. The next entry has
    // the right form but lies in the web engine's folder.
    Make("notes.tmp-draft", 0600);
    Make("webview2/cache.tmp-77", 0600);

    Tidy(Dir(), log_);

    for (const char* gone : {"config.yaml.tmp-8812734", "session.json.tmp-1", "uploads/logo.png.tmp-42"})
        EXPECT_FALSE(stdfs::exists(Dir() / gone)) << gone;
    for (const char* kept : {"config.yaml", "notes.tmp-draft", "webview2/cache.tmp-77"})
        EXPECT_TRUE(stdfs::exists(Dir() / kept)) << kept;
    auto said = Records("已删除上次保存中断时留下的临时文件");
    ASSERT_EQ(said.size(), 1u);
    // Five names contain ".tmp-" and the two exceptions stay, so 3 are removed.
    EXPECT_EQ(said[0]["count"], 3);
}

TEST_F(TidyTest, AMissingFolderIsLeftMissing) {
    // Nothing has created Dir() yet, so Tidy returns at its first check, before any logging.
    Tidy(Dir(), log_);
    EXPECT_FALSE(stdfs::exists(Dir()));
    EXPECT_TRUE(sink_->Lines().empty());
}

}  // namespace
}  // namespace tellam::infra::datafolder
