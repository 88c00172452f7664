/*
 * Runs the automatic backup manager on real temporary folders, with a fake copier instead of a
 * database copy and a clock set by hand, so names, ages and due times are exact. The fixture
 * builds a manager over a data file changed an hour ago. Tests call checks, moves and restores
 * directly, or start the background task with Bind, move the clock, call ClockMoved and poll.
 * Outcomes are read from the folder's files, the status, the log sink and the counts of copies and
 * announcements.
 */
#include "infra/autobackup/autobackup_manager.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "infra/config/keys.h"
#include "testing/log_records.h"
#include "testing/temp_config.h"
#include "testing/temp_dir.h"

namespace tellam::infra::autobackup {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;
using namespace std::chrono_literals;

void WriteText(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }

// last_write_time takes a file_clock time, whose epoch may differ from the system clock's, so the
// value is converted first.
void SetModified(const fs::path& p, Clock::time_point t) {
    fs::last_write_time(p, std::chrono::file_clock::from_sys(t));
}

// A folder that is missing or unreadable gives an empty set, because the error code form of the
// iterator starts at its end instead of throwing.
std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.insert(e.path().filename().string());
    return out;
}

// Writes a small file in place of a database copy, or fails when told to;
// `gate`, when set, holds each copy until it is opened.
class FakeCopier final : public Copier {
public:
    explicit FakeCopier(fs::path data) : data_(std::move(data)) {}
    Result<int64_t> BackupTo(std::stop_token, const fs::path& dest) override {
        ++calls;
        // A promise can be fulfilled once only: a test that lets a second copy run must reset
        // `entered` first, or set_value throws.
        if (entered) entered->set_value();
        if (gate) gate->wait();
        // The failing copy leaves bytes behind first, so the tests can see whether the manager
        // clears up a half-written file.
        if (failure) {
            WriteText(dest, "partial");
            return Fail(*failure);
        }
        WriteText(dest, "copy");
        return 4;
    }
    fs::path DataFile() const override { return data_; }

    // Atomic because the background task calls the copier on its own thread. The optional members
    // below have no such protection and are set before a second thread uses them.
    std::atomic<int> calls{0};
    std::optional<Error> failure;
    std::optional<std::promise<void>> entered;
    std::optional<std::shared_future<void>> gate;

private:
    fs::path data_;
};

class AutoBackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dataDir());
        WriteText(data(), "data");
        // Backup names carry whole seconds. With a fraction kept, 12:00:00.4 would be named 120000
        // and read back as 12:00:00.0, and comparing it with the clock would fail.
        clock_.Set(std::chrono::floor<std::chrono::seconds>(Clock::now()));
        // Last changed before every backup the tests make.
        SetModified(data(), clock_.Now() - 1h);
        copier_ = std::make_shared<FakeCopier>(data());
        manager_ = Make(defaultDir());
    }
    // The announce callback holds `this`, and announced_ is destroyed before manager_, so the task
    // has to be ended while the fixture is still whole.
    void TearDown() override { manager_->Stop(); }

    // An empty `defaultDir` stands for an unknown configuration folder. The interval is left at
    // its half-hour default.
    std::shared_ptr<Manager> Make(fs::path defaultDir) {
        return std::make_shared<Manager>(log_, config_.cfg, copier_, std::move(defaultDir), clock_,
                                         [this] { ++announced_; });
    }
    fs::path dataDir() const { return root_.path() / "data"; }
    fs::path data() const { return dataDir() / "data.db"; }
    fs::path defaultDir() const { return dataDir() / "backups"; }
    void SetAutoDir(const std::string& dir) { config_.cfg->Set(config::keys::BackupAutoDir, dir); }
    // Keeps the order of ListBackups, newest first, so front() is the latest backup and back() the
    // oldest one kept.
    std::vector<std::string> AutoNames(const fs::path& dir) {
        std::vector<std::string> out;
        for (const auto& b : ListBackups(dir, kAutoPrefix)) out.push_back(b.path.filename().string());
        return out;
    }
    // The deadline uses the steady clock, since clock_ moves only when a test moves it. A timeout
    // ends this function alone: the failure is recorded and the calling test goes on.
    void WaitFor(const std::function<bool()>& cond) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!cond()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "condition not reached";
            std::this_thread::sleep_for(2ms);
        }
    }

    testing::TempDir root_;
    testing::TempConfig config_;
    base::FakeClock clock_;
    std::shared_ptr<logger::MemorySink> sink_ = std::make_shared<logger::MemorySink>();
    std::shared_ptr<logger::Logger> log_ = std::make_shared<logger::Logger>(sink_);
    std::shared_ptr<FakeCopier> copier_;
    std::shared_ptr<Manager> manager_;
    std::atomic<int> announced_{0};
};

TEST(BackupNameTest, OnlyACompleteRealLocalTimeCounts) {
    const auto t = ParseBackupName("tellam-auto-20240229-235959.db", kAutoPrefix);
    ASSERT_TRUE(t);
    EXPECT_EQ(BackupName(kAutoPrefix, *t), "tellam-auto-20240229-235959.db");
    EXPECT_EQ(BackupName(kBeforeRestorePrefix, *t), "tellam-before-restore-20240229-235959.db");
    // In turn: month 13, 29 February in a common year, hour 24, minute 60, a short time, a wrong
    // separator, a letter among the digits, text after the name, an extra character, another
    // prefix. The last has the right length but is shifted by a second dash, so counting
    // characters would not reject it.
    for (const char* name : {"tellam-auto-20241301-120000.db", "tellam-auto-20230229-120000.db",
                             "tellam-auto-20240101-240000.db", "tellam-auto-20240101-126000.db",
                             "tellam-auto-20240101-1200.db", "tellam-auto-20240101_120000.db",
                             "tellam-auto-2024010a-120000.db", "tellam-auto-20240101-120000.db.part",
                             "tellam-auto-20240101-120000x.db", "tellam-backup-20240101-120000.db",
                             "tellam-auto--20240101-12000.db"}) {
        EXPECT_FALSE(ParseBackupName(name, kAutoPrefix)) << name;
    }
    EXPECT_FALSE(ParseBackupName("tellam-auto-20240101-120000.db", kBeforeRestorePrefix));
}

// The first check finds no backup and writes one. Later checks compare the newest backup's time
// with the last change of the data file and of the log beside it.
TEST_F(AutoBackupTest, ACheckWritesOnlyWhenTheDataChangedSinceTheNewestBackup) {
    manager_->checkAndBackup({});
    EXPECT_EQ(AutoNames(defaultDir()), std::vector<std::string>{BackupName(kAutoPrefix, clock_.Now())});
    EXPECT_EQ(announced_, 1);
    struct stat st {};
    ::stat(defaultDir().c_str(), &st);
    // The mask drops the file type bits. The folder must be open to its owner only, as the copies
    // hold the program's data.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The data file still dates from an hour before the first backup, so this check neither copies
    // nor announces.
    clock_.Advance(30min);
    manager_->checkAndBackup({});
    EXPECT_EQ(copier_->calls, 1);
    EXPECT_EQ(announced_, 1);

    // A commit that only reached the log beside the data file.
    WriteText(dataDir() / "data.db-wal", "wal");
    // This is 29 minutes after the first backup, while data.db itself is unchanged: only a check
    // that looks at the log too makes the second copy.
    SetModified(dataDir() / "data.db-wal", clock_.Now() - 1min);
    manager_->checkAndBackup({});
    EXPECT_EQ(copier_->calls, 2);
    EXPECT_EQ(AutoNames(defaultDir()).size(), 2u);
    EXPECT_EQ(manager_->Status().LastAt, clock_.Now());
    EXPECT_EQ(manager_->Status().LastFile, (defaultDir() / BackupName(kAutoPrefix, clock_.Now())).string());
}

// A failure is announced like a success, so that windows can show the error. The clock stands
// still between the two checks; the second one writes because the first left no backup.
TEST_F(AutoBackupTest, AFailedCheckIsRecordedLeavesNoPartAndClearsOnSuccess) {
    copier_->failure = Error::New("磁盘已满");
    manager_->checkAndBackup({});
    EXPECT_EQ(manager_->Status().LastErr, "自动备份失败: 磁盘已满");
    EXPECT_EQ(announced_, 1);
    EXPECT_TRUE(Listing(defaultDir()).empty());
    ASSERT_EQ(testing::Errors(*sink_).size(), 1u);

    copier_->failure.reset();
    manager_->checkAndBackup({});
    EXPECT_EQ(manager_->Status().LastErr, "");
    EXPECT_EQ(manager_->Status().Count, 1);
}

TEST_F(AutoBackupTest, PruneKeepsTheTenNewestAndRemovesPartsAnHourOld) {
    fs::create_directories(defaultDir());
    // Backups 1 to 11 hours old, plus the one the check writes, make twelve. Ten stay: the new one
    // and those of 1 to 9 hours; the ones of 10 and 11 hours go.
    for (int i = 1; i <= 11; ++i) WriteText(defaultDir() / BackupName(kAutoPrefix, clock_.Now() - i * 1h), "old");
    // None of these names parses as an automatic backup, the first because of its month 13, so
    // pruning must leave them alone.
    const std::vector<std::string> kept = {"tellam-auto-20241301-120000.db", "tellam-backup-20240101-120000.db",
                                           "pre-encrypt-1.0.0-20240101-120000.db", "notes.txt"};
    for (const auto& name : kept) WriteText(defaultDir() / name, "x");
    const fs::path young = defaultDir() / (BackupName(kAutoPrefix, clock_.Now() - 2h) + ".part");
    const fs::path stale = defaultDir() / (BackupName(kAutoPrefix, clock_.Now() - 3h) + ".part");
    WriteText(young, "p");
    WriteText(stale, "p");
    // The file time decides, not the time in the name: `young` is named for two hours ago but
    // stays. The limit is inclusive, so exactly 60 minutes is already stale.
    SetModified(young, clock_.Now() - 59min);
    SetModified(stale, clock_.Now() - 60min);
    // Moves the last change past the newest existing backup, an hour old; otherwise the check
    // would have nothing to write.
    SetModified(data(), clock_.Now() - 30min);

    manager_->checkAndBackup({});
    const auto names = AutoNames(defaultDir());
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), BackupName(kAutoPrefix, clock_.Now()));
    EXPECT_EQ(names.back(), BackupName(kAutoPrefix, clock_.Now() - 9h));
    const auto listing = Listing(defaultDir());
    for (const auto& name : kept) EXPECT_TRUE(listing.contains(name)) << name;
    EXPECT_TRUE(fs::exists(young));
    EXPECT_FALSE(fs::exists(stale));
}

// The clock does not move, so all three copies get the same name and one file remains. The failure
// at the end goes back to the caller and is not recorded in LastErr.
TEST_F(AutoBackupTest, ThePreUpgradeBackupAlwaysWritesAndReplacesOneOfTheSameSecond) {
    manager_->checkAndBackup({});
    std::stop_source cancelled;
    cancelled.request_stop();
    ASSERT_TRUE(manager_->BackupBeforeUpgrade(cancelled.get_token()));
    ASSERT_TRUE(manager_->BackupBeforeUpgrade({}));
    EXPECT_EQ(copier_->calls, 3);
    EXPECT_EQ(AutoNames(defaultDir()).size(), 1u);

    copier_->failure = Error::New("磁盘已满");
    auto st = manager_->BackupBeforeUpgrade({});
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(), "升级前备份失败: 磁盘已满");
    EXPECT_EQ(manager_->Status().LastErr, "");
}

TEST_F(AutoBackupTest, ThePreUpgradeBackupWithoutAFolderOrInMySQLMode) {
    auto noFolder = Make({});
    auto st = noFolder->BackupBeforeUpgrade({});
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().Is(ErrNoFolder));
    noFolder->Apply();
    // Idle is true only while a task waits, so false fits a task that was not started.
    EXPECT_FALSE(noFolder->Idle());
    noFolder->Stop();

    // Both managers share this configuration. The one without a folder now succeeds too, so the
    // mode is looked at before the folder.
    config_.cfg->Set(config::keys::DatabaseUse, std::string("mysql"));
    EXPECT_TRUE(noFolder->BackupBeforeUpgrade({}));
    EXPECT_TRUE(manager_->BackupBeforeUpgrade({}));
    EXPECT_EQ(copier_->calls, 0);
    manager_->Bind();
    EXPECT_FALSE(manager_->Idle());
    bool noted = false;
    for (const auto& r : sink_->Records()) noted |= r["msg"] == "自动备份未启动：MySQL 模式依赖云数据库自带备份";
    EXPECT_TRUE(noted);
}

TEST_F(AutoBackupTest, TheTaskChecksAtOnceAndThenEveryHalfHourByTheClock) {
    manager_->Bind();
    // Waiting for Idle as well as the count lets the task settle its next due time before the
    // clock is moved.
    WaitFor([&] { return manager_->Checks() == 1 && manager_->Idle(); });
    EXPECT_EQ(copier_->calls, 1);
    WriteText(dataDir() / "data.db-wal", "wal");
    // Later than the first backup, so the second check has a change to copy once it is due.
    SetModified(dataDir() / "data.db-wal", clock_.Now() + 1min);
    clock_.Advance(29min);
    // The task cannot notice that the fake clock moved; this makes it read the time again. At 29
    // minutes nothing is due, one minute later the second check is.
    manager_->ClockMoved();
    WaitFor([&] { return manager_->Idle(); });
    EXPECT_EQ(manager_->Checks(), 1);
    clock_.Advance(1min);
    manager_->ClockMoved();
    WaitFor([&] { return manager_->Checks() == 2; });
    EXPECT_EQ(copier_->calls, 2);
}

TEST_F(AutoBackupTest, ValidateDirNeedsAWritableAbsoluteFolder) {
    WriteText(root_.path() / "a-file", "x");
    struct Case {
        std::string dir;
        std::string text;  // empty: passes
    };
    // Blank input counts as no choice and outer spaces are trimmed. A plain file can be neither
    // the folder nor its parent, while missing folders are created on the way.
    const std::vector<Case> cases = {
        {"  ", "请先选择自动备份的保存文件夹"},
        {"relative/dir", "自动备份的保存位置必须是绝对路径"},
        {(root_.path() / "a-file").string(), "创建备份目录失败: "},
        {(root_.path() / "a-file" / "below").string(), "创建备份目录失败: "},
        {" " + (root_.path() / "new" / "dir").string() + " ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        auto st = manager_->ValidateDir(c.dir);
        if (c.text.empty()) {
            ASSERT_TRUE(st) << st.error().Text();
        } else {
            ASSERT_FALSE(st);
            EXPECT_TRUE(st.error().Text().starts_with(c.text)) << st.error().Text();
        }
    }
    EXPECT_TRUE(fs::is_directory(root_.path() / "new" / "dir"));
    EXPECT_TRUE(Listing(root_.path() / "new" / "dir").empty());
}

// Of the five files, `a` and `s` move. `b` exists in both folders, so it stays where it is with
// one warning and nothing is overwritten; the manual backup and the part file do not match the two
// prefixes.
TEST_F(AutoBackupTest, MovingTakesAutomaticBackupsAndSafetyCopiesAndLeavesClashes) {
    const fs::path oldDir = root_.path() / "old";
    const fs::path newDir = root_.path() / "new";
    fs::create_directories(oldDir);
    fs::create_directories(newDir);
    const std::string a = BackupName(kAutoPrefix, clock_.Now() - 2h);
    const std::string b = BackupName(kAutoPrefix, clock_.Now() - 1h);
    const std::string s = BackupName(kBeforeRestorePrefix, clock_.Now() - 1h);
    for (const auto& n : {a, b, s, std::string("tellam-backup-manual.db"), a + ".part"}) WriteText(oldDir / n, "old");
    WriteText(newDir / b, "already there");

    auto moved = manager_->MoveBackups(oldDir, newDir);
    ASSERT_TRUE(moved) << moved.error().Text();
    EXPECT_EQ(*moved, 2);
    EXPECT_EQ(Listing(oldDir), (std::set<std::string>{b, "tellam-backup-manual.db", a + ".part"}));
    EXPECT_EQ(Listing(newDir), (std::set<std::string>{a, b, s}));
    struct stat st {};
    ::stat((newDir / a).c_str(), &st);
    // WriteText left the file with the umask's mode, so the private mode comes from the move.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(testing::Warnings(*sink_).size(), 1u);
    EXPECT_EQ(announced_, 1);
}

TEST_F(AutoBackupTest, MovingToTheSameFolderOrFromNowhereMovesNothing) {
    const fs::path dir = root_.path() / "backups";
    fs::create_directories(dir);
    WriteText(dir / BackupName(kAutoPrefix, clock_.Now()), "x");
    fs::create_symlink(dir, root_.path() / "link");
    // One folder spelled with a trailing slash, with a dot, through `..` and through a link. "x"
    // does not exist, so the third has to be resolved on the path's text.
    for (const fs::path& same : {fs::path(dir.string() + "/"), dir / "." / "", root_.path() / "x" / ".." / "backups",
                                 root_.path() / "link"}) {
        auto moved = manager_->MoveBackups(dir, same);
        ASSERT_TRUE(moved);
        EXPECT_EQ(*moved, 0) << same;
    }
    auto none = manager_->MoveBackups(root_.path() / "missing", dir);
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, 0);
    // Another letter case is another folder here.
    auto other = manager_->MoveBackups(dir, root_.path() / "Backups");
    ASSERT_TRUE(other);
    EXPECT_EQ(*other, 1);
}

TEST_F(AutoBackupTest, AFailedMoveRemovesItsCopiesAndKeepsTheOldFolder) {
    const fs::path oldDir = root_.path() / "old";
    const fs::path newDir = root_.path() / "new";
    fs::create_directories(oldDir);
    const std::string good = BackupName(kAutoPrefix, clock_.Now());
    const std::string broken = BackupName(kAutoPrefix, clock_.Now() - 1h);
    WriteText(oldDir / good, "x");
    // The link has a valid backup name but leads nowhere, so reading it fails whatever rights the
    // test runs with.
    fs::create_symlink(root_.path() / "gone.db", oldDir / broken);
    auto moved = manager_->MoveBackups(oldDir, newDir);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().Text().rfind("迁移备份 " + broken + " 失败: ", 0), 0u) << moved.error().Text();
    // A move is all or nothing: `good` could be copied, yet no copy stays in the new folder and
    // both entries remain in the old one.
    EXPECT_TRUE(Listing(newDir).empty());
    EXPECT_EQ(Listing(oldDir).size(), 2u);
}

TEST_F(AutoBackupTest, ARestoreFirstKeepsASafetyCopyAndThreeAtMost) {
    for (int i = 0; i < 4; ++i) {
        bool ran = false;
        auto r = manager_->RestoreWithSafetyCopy([&]() -> Result<int64_t> {
            ran = true;
            return 7;
        });
        ASSERT_TRUE(r);
        EXPECT_TRUE(ran);
        // Gives each safety copy a name of its own. After four rounds the clock is one second past
        // the newest copy, and the first copy has been pruned.
        clock_.Advance(1s);
    }
    const auto copies = ListBackups(defaultDir(), kBeforeRestorePrefix);
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies.front().at, clock_.Now() - 1s);
    // Not among the automatic ones.
    EXPECT_EQ(manager_->Status().Count, 0);
}

TEST_F(AutoBackupTest, TheSafetyCopyFallsBackToTheDefaultFolderAndWithoutOneNothingIsRestored) {
    WriteText(root_.path() / "a-file", "x");
    // A folder below a plain file cannot be created, even by root, which forces the fallback.
    SetAutoDir((root_.path() / "a-file" / "below").string());
    bool ran = false;
    auto restore = [&]() -> Result<int64_t> {
        ran = true;
        return 1;
    };
    ASSERT_TRUE(manager_->RestoreWithSafetyCopy(restore));
    EXPECT_TRUE(ran);
    EXPECT_EQ(ListBackups(defaultDir(), kBeforeRestorePrefix).size(), 1u);

    ran = false;
    fs::remove_all(defaultDir());
    // Now the default folder cannot be created either, so both places for the safety copy fail and
    // `restore` must not be called.
    WriteText(defaultDir(), "a file where the folder would be");
    auto r = manager_->RestoreWithSafetyCopy(restore);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().Text().starts_with("恢复前备份当前数据失败: ")) << r.error().Text();
    EXPECT_FALSE(ran);
}

TEST_F(AutoBackupTest, ARestoreWaitsForARunningCheck) {
    std::promise<void> release;
    copier_->gate = release.get_future().share();
    copier_->entered.emplace();
    auto entered = copier_->entered->get_future();
    std::thread check([&] { manager_->checkAndBackup({}); });
    // From here the check is inside its copy and holds the run lock until the gate opens.
    entered.wait();
    // The restore's own safety copy goes through the same copier, and fulfilling the promise again
    // would throw.
    copier_->entered.reset();
    std::atomic<bool> ran{false};
    auto restoring = std::async(std::launch::async, [&] {
        return manager_->RestoreWithSafetyCopy([&]() -> Result<int64_t> {
            ran = true;
            return 1;
        });
    });
    EXPECT_EQ(restoring.wait_for(50ms), std::future_status::timeout);
    EXPECT_FALSE(ran);
    // The gate stays open once released, so the check's copy and then the safety copy both pass.
    release.set_value();
    check.join();
    ASSERT_TRUE(restoring.get());
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace tellam::infra::autobackup
