/*
 * Runs Manager against real SQLite files in a temporary folder. The fixture builds an encrypted
 * live file and keeps a pool open on it. Tests copy out of that file or back over it, then read
 * the rows through the pool or a fresh connection, so they also show what the running program
 * would see. Helpers create the files first and close them before Manager touches them, except
 * where an open pool, lock or transaction is the point of the test. Failure cases compare the
 * error and then check that the live rows are unchanged.
 */
#include "infra/backup/backup_manager.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "infra/sqlite/data_file.h"
#include "infra/sqlite/encryption.h"
#include "infra/sqlite/passphrase.h"
#include "platform/sql/db.h"
#include "sqlite3.h"
#include "testing/temp_dir.h"

namespace tellam::infra::backup {
namespace {

namespace fs = std::filesystem;
using platform::sql::DB;
using sqlite::Cipher;

// A failed open is recorded as a test failure and gives null. The file's own journal mode is left
// alone, so a new file stays in the rollback journal.
std::shared_ptr<DB> OpenKeep(const fs::path& path, Cipher cipher) {
    platform::sql::SQLiteOptions o;
    o.target = cipher == Cipher::Encrypted ? sqlite::EncryptedDSN(path) : "file:" + sqlite::uriPath(path);
    o.journal = platform::sql::SQLiteOptions::Journal::Keep;
    o.cacheKib = 0;
    o.limits.maxOpen = 1;
    o.limits.maxIdle = 1;
    auto db = DB::OpenSQLite(o);
    EXPECT_TRUE(db) << db.error().Text();
    return db ? *db : nullptr;
}

// A file of ours: the accounts table with the given names.
void MakeDatabase(const fs::path& path, Cipher cipher, const std::vector<std::string>& names, int pageSize = 0) {
    auto db = OpenKeep(path, cipher);
    // SQLite fixes the page size when it writes the first page, so this has to come before CREATE
    // TABLE. Zero keeps the engine's default.
    if (pageSize > 0) {
        ASSERT_TRUE(db->Exec("PRAGMA page_size = " + std::to_string(pageSize)));
    }
    ASSERT_TRUE(db->Exec("CREATE TABLE admins (id INTEGER PRIMARY KEY, username TEXT NOT NULL)"));
    for (const auto& n : names) ASSERT_TRUE(db->Exec("INSERT INTO admins (username) VALUES (?)", {n}));
    db->Close();
}

// Ids ascend with each insert, so the names come back in insertion order and callers can compare
// whole vectors. A failed query is reported and gives an empty list.
std::vector<std::string> NamesIn(DB& db) {
    std::vector<std::string> out;
    auto rows = db.Query("SELECT username FROM admins ORDER BY id");
    EXPECT_TRUE(rows) << rows.error().Text();
    if (rows) for (const auto& r : rows->rows) out.push_back(r.Get<std::string>(0));
    return out;
}

// Checks the encryption before opening and the integrity before reading, so one comparison of
// names also proves that the file is encrypted and undamaged.
std::vector<std::string> NamesInFile(const fs::path& path) {
    auto encrypted = sqlite::IsEncryptedFile(path);
    EXPECT_TRUE(encrypted && *encrypted) << path;
    auto db = OpenKeep(path, Cipher::Encrypted);
    auto check = db->QueryRow("PRAGMA integrity_check");
    EXPECT_TRUE(check && *check && (*check)->Get<std::string>(0) == "ok");
    auto names = NamesIn(*db);
    db->Close();
    return names;
}

std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// When stat fails, the zeroed struct gives mode 0, which matches none of the expected modes.
unsigned ModeOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// on return. An empty text still creates the file.
void WriteText(const fs::path& p, std::string_view text) {
    std::ofstream(p, std::ios::binary) << text;
}

// The live file as the program keeps it: encrypted, in WAL mode, with the
// program's pool open on it for the whole test.
class BackupManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dataDir());
        MakeDatabase(live(), Cipher::Encrypted, {"admin", "alice"});
        auto pool = sqlite::OpenFile(live(), Cipher::Encrypted);
        ASSERT_TRUE(pool) << pool.error().Text();
        pool_ = *pool;
        // No logger, the default retry and no derived objects: the checks see the schema of a copy
        // exactly as the test made it.
        manager_ = std::make_shared<Manager>(nullptr, live());
    }
    void TearDown() override {
        // The fault is set through a free function and not on manager_, so without this reset it
        // would carry over into the next test.
        SetRestoreFaultForTesting(RestoreFault::None);
        if (pool_) pool_->Close();
    }

    fs::path dataDir() const { return dir_.path() / "data"; }
    fs::path live() const { return dataDir() / "data.db"; }
    void Add(const std::string& name) { ASSERT_TRUE(pool_->Exec("INSERT INTO admins (username) VALUES (?)", {name})); }
    std::vector<std::string> LiveNames() { return NamesIn(*pool_); }
    // Nothing but the live file and its log is left in the data folder.
    void ExpectDataFolderClean() {
        // The prefix lets "data.db-wal" and "data.db-shm" pass, since the open pool keeps them
        // there. A staged copy left behind under another name fails.
        for (const auto& name : Listing(dataDir())) {
            EXPECT_TRUE(name.starts_with("data.db")) << name;
        }
    }
    // Error texts may carry a file name or an engine message, but the passphrase must not show
    // even in the form meant for the log.
    void ExpectNoKey(const Error& err) { EXPECT_EQ(err.LogText().find(sqlite::Passphrase()), std::string::npos); }

    // Declared first and so destroyed last, after the pool and the manager that use files inside
    // it.
    testing::TempDir dir_;
    std::shared_ptr<DB> pool_;
    std::shared_ptr<Manager> manager_;
};

TEST_F(BackupManagerTest, BackupIsAPrivateEncryptedCopyOfTheLiveData) {
    Add("bob");  // still in the log, not yet in the data file
    // Neither "new" nor "folder" exists yet, so BackupTo has to create both levels.
    const fs::path dest = dir_.path() / "new" / "folder" / "b.db";
    auto size = manager_->BackupTo({}, dest);
    ASSERT_TRUE(size) << size.error().Text();
    EXPECT_EQ(*size, static_cast<int64_t>(fs::file_size(dest)));
    EXPECT_EQ(ModeOf(dest), 0600u);
    EXPECT_EQ(ModeOf(dest.parent_path()), 0700u);
    EXPECT_EQ(NamesInFile(dest), (std::vector<std::string>{"admin", "alice", "bob"}));
}

TEST_F(BackupManagerTest, EveryKindOfDestinationEndsAsAnEncryptedCopy) {
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> cases = {
        {"missing", [](const fs::path&) {}},
        {"empty", [](const fs::path& p) { WriteText(p, ""); }},
        {"plain", [](const fs::path& p) { MakeDatabase(p, Cipher::Plain, {"old"}); }},
        {"encrypted", [](const fs::path& p) { MakeDatabase(p, Cipher::Encrypted, {"old", "older"}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dest = dir_.path() / (c.name + ".db");
        c.make(dest);
        // Widened on purpose: a 0600 afterwards then comes from the backup and not from how the
        // old file was made. The "missing" case has nothing to widen.
        if (fs::exists(dest)) fs::permissions(dest, fs::perms(0644));
        auto size = manager_->BackupTo({}, dest);
        ASSERT_TRUE(size) << size.error().Text();
        EXPECT_EQ(ModeOf(dest), 0600u);
        // The old rows must be gone. In the "encrypted" case "old" and "older" give way to "admin"
        // and "alice", so a backup replaces its destination and does not merge into it.
        EXPECT_EQ(NamesInFile(dest), (std::vector<std::string>{"admin", "alice"}));
    }
}

TEST_F(BackupManagerTest, TheLiveFileIsNeverItsOwnDestinationOrSource) {
    fs::create_symlink(live(), dir_.path() / "link.db");
    // The exact path, the same path with a "." in it, and a symbolic link. The link shares no text
    // with the live path, so only a comparison of the files on disk can catch it.
    const std::vector<fs::path> spellings = {live(), dataDir() / "." / "data.db", dir_.path() / "link.db"};
    for (const auto& p : spellings) {
        SCOPED_TRACE(p.string());
        auto backup = manager_->BackupTo({}, p);
        ASSERT_FALSE(backup);
        EXPECT_TRUE(backup.error().Is(ErrSameFile));
        auto restore = manager_->RestoreFrom({}, p);
        ASSERT_FALSE(restore);
        EXPECT_TRUE(restore.error().Is(ErrSameFile));
    }
    EXPECT_EQ(LiveNames(), (std::vector<std::string>{"admin", "alice"}));
}

TEST_F(BackupManagerTest, APlainLiveFileIsBackedUpEncryptedWithItsLatestCommits) {
    const fs::path plain = dataDir() / "plain.db";
    MakeDatabase(plain, Cipher::Plain, {"p1"});
    auto pool = sqlite::OpenFile(plain, Cipher::Plain);
    ASSERT_TRUE(pool);
    // Committed while the pool stays open, so the row may still be only in the log. A plain copy
    // of the main file's bytes could miss "p2".
    ASSERT_TRUE((*pool)->Exec("INSERT INTO admins (username) VALUES ('p2')"));
    Manager m(nullptr, plain);
    const fs::path dest = dir_.path() / "from-plain.db";
    ASSERT_TRUE(m.BackupTo({}, dest));
    EXPECT_EQ(NamesInFile(dest), (std::vector<std::string>{"p1", "p2"}));
    (*pool)->Close();
    // Looks for the prefix of the temporary source copy only, because plain.db and its side files
    // also lie in this folder.
    for (const auto& name : Listing(dataDir())) EXPECT_FALSE(name.starts_with("tellam-backup-src-")) << name;
}

TEST_F(BackupManagerTest, AMissingSourceCannotBeOpened) {
    // Calls the copy routine directly, since BackupTo would use the live file as the source.
    auto r = manager_->copyDB({}, dir_.path() / "out.db", dir_.path() / "nothing.db");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().Text().starts_with("打开明文备份失败: ")) << r.error().Text();
    // SQLite creates a missing file when it opens one for writing, so this makes sure that a
    // mistyped source does not leave an empty database behind.
    EXPECT_FALSE(fs::exists(dir_.path() / "nothing.db"));
}

// A source in the rollback journal with another connection holding its
// exclusive lock: every step finds it busy.
class BusySource {
public:
    // The file is filled and closed first, then opened again to take the lock. The transaction
    // belongs to one connection, so that connection is kept for the object's whole life.
    explicit BusySource(const fs::path& path) {
        MakeDatabase(path, Cipher::Encrypted, {"x"});
        holder_ = OpenKeep(path, Cipher::Encrypted);
        auto conn = holder_->Acquire();
        EXPECT_TRUE(conn);
        conn_ = std::move(*conn);
        // In the rollback journal an exclusive lock shuts out readers too. In WAL mode readers
        // would carry on and the copy would not be busy.
        EXPECT_TRUE(conn_->Exec("BEGIN EXCLUSIVE"));
    }
    ~BusySource() {
        // The order matters: end the transaction, hand the connection back, then close the pool it
        // came from.
        Ignore(conn_->Exec("ROLLBACK"), "测试结束");
        conn_.reset();
        holder_->Close();
    }

private:
    std::shared_ptr<DB> holder_;
    std::unique_ptr<platform::sql::Conn> conn_;
};

TEST_F(BackupManagerTest, ABusySourceTimesOutAfterTheLastAttempt) {
    const fs::path src = dir_.path() / "busy.db";
    BusySource busy(src);
    // Twenty attempts with pauses of 1 ms use up the retries in a few hundredths of a second, so
    // the timeout is reached quickly.
    Manager m(nullptr, src, {.attempts = 20, .pause = std::chrono::milliseconds(1), .busyTimeout = {}});
    auto r = m.BackupTo({}, dir_.path() / "out.db");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Text(), "备份超时：数据库持续被占用");
}

TEST_F(BackupManagerTest, CancellingEndsTheStepLoop) {
    const fs::path src = dir_.path() / "busy.db";
    BusySource busy(src);
    // 1 << 30 attempts at 1 ms each would take about twelve days, so only the stop request can end
    // this loop within the test.
    Manager m(nullptr, src, {.attempts = 1 << 30, .pause = std::chrono::milliseconds(1), .busyTimeout = {}});
    std::stop_source stop;
    std::thread canceller([&] {
        // Gives BackupTo time to reach its retry loop, so that the stop arrives while it is
        // waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.request_stop();
    });
    auto r = m.BackupTo(stop.get_token(), dir_.path() / "out.db");
    // Joined before the assertions: a failing ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the process.
    canceller.join();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().Is(base::ErrCanceled));
}

TEST_F(BackupManagerTest, RestoringAnEncryptedBackupBringsItsDataBack) {
    const fs::path b = dir_.path() / "b.db";
    ASSERT_TRUE(manager_->BackupTo({}, b));
    // Added after the backup, so its absence later shows that the restore really replaced the
    // rows.
    Add("after-backup");
    auto size = manager_->RestoreFrom({}, b);
    ASSERT_TRUE(size) << size.error().Text();
    EXPECT_EQ(*size, static_cast<int64_t>(fs::file_size(live())));
    // The program's own connections see the restored data at once.
    EXPECT_EQ(LiveNames(), (std::vector<std::string>{"admin", "alice"}));
    EXPECT_TRUE(*sqlite::IsEncryptedFile(live()));
    ExpectDataFolderClean();
}

TEST_F(BackupManagerTest, RestoresPlainAndOtherPageSizedBackups) {
    struct Case {
        std::string name;
        Cipher cipher;
        int pageSize;
    };
    for (const Case& c : {Case{"plain", Cipher::Plain, 0}, Case{"plain-8192", Cipher::Plain, 8192},
                          Case{"encrypted-8192", Cipher::Encrypted, 8192}}) {
        SCOPED_TRACE(c.name);
        const fs::path b = dir_.path() / (c.name + ".db");
        // The case name is stored as a row, so each round proves its own restore and cannot pass
        // on what the round before left.
        MakeDatabase(b, c.cipher, {"from", c.name}, c.pageSize);
        auto size = manager_->RestoreFrom({}, b);
        ASSERT_TRUE(size) << size.error().Text();
        EXPECT_EQ(LiveNames(), (std::vector<std::string>{"from", c.name}));
        EXPECT_TRUE(*sqlite::IsEncryptedFile(live()));
        // A database in WAL mode cannot change its page size, so the 8192-byte backups have to be
        // converted to 4096 before they go over the live file.
        auto page = pool_->QueryRow("PRAGMA page_size");
        ASSERT_TRUE(page && *page);
        EXPECT_EQ((*page)->Get<int64_t>(0), 4096);
        ExpectDataFolderClean();
    }
}

TEST_F(BackupManagerTest, ABackupInAReadOnlyFolderIsOnlyRead) {
    const fs::path folder = dir_.path() / "ro";
    fs::create_directories(folder);
    const fs::path b = folder / "b.db";
    ASSERT_TRUE(manager_->BackupTo({}, b));
    Add("after-backup");
    const auto before = Listing(folder);
    // Without write permission on the folder, the engine could not put a journal or log beside the
    // backup. Both calls must therefore work from a copy made elsewhere.
    fs::permissions(folder, fs::perms(0555));
    ASSERT_TRUE(manager_->Validate(b));
    auto size = manager_->RestoreFrom({}, b);
    // Made writable again before the result is checked, so that a failed restore does not leave a
    // folder that cannot be emptied.
    fs::permissions(folder, fs::perms(0755));
    ASSERT_TRUE(size) << size.error().Text();
    EXPECT_EQ(Listing(folder), before);
    EXPECT_EQ(LiveNames(), (std::vector<std::string>{"admin", "alice"}));
}

TEST_F(BackupManagerTest, FilesNotOursAreRefusedAndTheLiveDataStays) {
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> make;
        std::string text;  // the whole text, or its beginning when it ends in ": "
    };
    // Builds a maker that adds one statement to an otherwise valid file, so that statement alone
    // is the cause of the refusal. The text is captured by value because the maker runs after this
    // call has returned.
    auto schema = [](std::string extra) {
        return [extra](const fs::path& p) {
            MakeDatabase(p, Cipher::Plain, {"x"});
            auto db = OpenKeep(p, Cipher::Plain);
            ASSERT_TRUE(db->Exec(extra)) << extra;
            db->Close();
        };
    };
    const std::vector<Case> cases = {
        {"missing", [](const fs::path&) {}, "读取备份文件失败: "},
        {"text", [](const fs::path& p) { WriteText(p, "这不是数据库，只是一段文字。\n"); },
         "所选文件不是有效的 SQLite 数据库: "},
        {"damaged",
         [](const fs::path& p) {
             MakeDatabase(p, Cipher::Plain, {"x"});
             {
                 auto db = OpenKeep(p, Cipher::Plain);
                 ASSERT_TRUE(db->Exec("CREATE TABLE filler (v TEXT)"));
                 // 200 rows of 500 bytes are about 100,000 bytes, which makes the file long enough
                 // for the damage below to land inside existing table pages.
                 for (int i = 0; i < 200; ++i)
                     ASSERT_TRUE(db->Exec("INSERT INTO filler VALUES (?)", {std::string(500, 'a' + i % 26)}));
                 db->Close();
             }
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             // With 4096-byte pages this is offset 12388, and 3000 bytes reach 15388, all inside
             // the fourth page. The file header and the schema on the first page stay whole, so
             // the file still opens and only a check of its contents finds the damage.
             f.seekp(4096 * 3 + 100);
             f << std::string(3000, '\xee');
         },
         ErrDamaged.Text()},
        {"trigger", schema("CREATE TRIGGER t AFTER INSERT ON admins BEGIN DELETE FROM admins; END"),
         ErrForeignSchema.Text()},
        {"view", schema("CREATE VIEW v AS SELECT * FROM admins"), ErrForeignSchema.Text()},
        {"virtual table",
         [](const fs::path& p) {
             MakeDatabase(p, Cipher::Plain, {"x"});
             // Written by hand: the engine here has no virtual table module
             // to make one with, and our connections refuse schema writes.
             sqlite3* raw = nullptr;
             ASSERT_EQ(sqlite3_open(p.c_str(), &raw), SQLITE_OK);
             // SQLite refuses inserts into sqlite_master unless writable_schema is on. The root
             // page is 0 because a virtual table has no pages of its own.
             EXPECT_EQ(sqlite3_exec(raw,
                                    "PRAGMA writable_schema = ON;"
                                    "INSERT INTO sqlite_master (type, name, tbl_name, rootpage, sql) VALUES "
                                    "('table', 'vt', 'vt', 0, 'CREATE VIRTUAL TABLE vt USING shadowy(body)');",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(raw);
         },
         ErrForeignSchema.Text()},
        {"no accounts",
         [](const fs::path& p) {
             auto db = OpenKeep(p, Cipher::Plain);
             ASSERT_TRUE(db->Exec("CREATE TABLE members (id INTEGER PRIMARY KEY)"));
             db->Close();
         },
         "所选文件不是本系统的数据库备份（缺少关键表 \"admins\"）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path b = dir_.path() / (c.name + ".db");
        c.make(b);
        // First Validate, then RestoreFrom: both have to refuse the same file with the same text.
        for (int i = 0; i < 2; ++i) {
            Error err = i == 0 ? manager_->Validate(b).error() : manager_->RestoreFrom({}, b).error();
            // Texts ending in ": " are followed by a detail from the system or the engine, so only
            // their beginning is compared.
            if (c.text.ends_with(": ")) {
                EXPECT_TRUE(err.Text().starts_with(c.text)) << err.Text();
            } else {
                EXPECT_EQ(err.Text(), c.text);
            }
            ExpectNoKey(err);
        }
        EXPECT_EQ(LiveNames(), (std::vector<std::string>{"admin", "alice"}));
        ExpectDataFolderClean();
    }
}

TEST_F(BackupManagerTest, AFailedCopyOverTheLiveFileLeavesItsData) {
    const fs::path b = dir_.path() / "b.db";
    MakeDatabase(b, Cipher::Plain, {"other"}, 8192);
    // A writer that keeps the live file's write lock for the whole copy.
    auto tx = pool_->Begin();
    ASSERT_TRUE(tx);
    // WAL mode allows one writer at a time, so this open insert blocks the copy over the live file
    // while the staging of the backup can still succeed.
    ASSERT_TRUE((*tx)->Exec("INSERT INTO admins (username) VALUES ('pending')"));
    Manager m(nullptr, live(), {.attempts = 3, .pause = std::chrono::milliseconds(1), .busyTimeout = {}});
    auto r = m.RestoreFrom({}, b);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Text(), "备份超时：数据库持续被占用");
    // The commit must still work after the failed restore, and "pending" must appear beside the
    // old rows: the attempt disturbed neither the data nor the open transaction.
    ASSERT_TRUE((*tx)->Commit());
    EXPECT_EQ(LiveNames(), (std::vector<std::string>{"admin", "alice", "pending"}));
    ExpectDataFolderClean();
}

TEST_F(BackupManagerTest, AFailedCompactionReportsTheDataAsRestored) {
    const fs::path b = dir_.path() / "b.db";
    MakeDatabase(b, Cipher::Plain, {"restored"});
    // Only the compaction fails, and it runs after the copy, so the live data has already been
    // replaced by then.
    SetRestoreFaultForTesting(RestoreFault::Vacuum);
    auto r = manager_->RestoreFrom({}, b);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().Text().starts_with("恢复数据成功但整理数据库失败: ")) << r.error().Text();
    // An error from RestoreFrom does not mean that nothing changed. Callers that need to know have
    // the `replaced` argument.
    EXPECT_EQ(LiveNames(), (std::vector<std::string>{"restored"}));
}

TEST_F(BackupManagerTest, APlainLiveFileIsNotRestoredOver) {
    const fs::path plain = dataDir() / "plain.db";
    MakeDatabase(plain, Cipher::Plain, {"p1"});
    const fs::path b = dir_.path() / "b.db";
    // A valid backup, so the refusal can only come from the state of the live file.
    MakeDatabase(b, Cipher::Plain, {"other"});
    Manager m(nullptr, plain);
    auto r = m.RestoreFrom({}, b);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().Is(ErrLivePlain));
    // Opening it as plain also shows that the refused restore did not encrypt the file on the way.
    auto db = OpenKeep(plain, Cipher::Plain);
    EXPECT_EQ(NamesIn(*db), std::vector<std::string>{"p1"});
    db->Close();
}

}  // namespace
}  // namespace tellam::infra::backup
