/*
 * Checks encryption of the data file end to end, against real SQLite files in temporary folders.
 * Small tests cover connection strings, key encoding, masking and the header check; the fixture's
 * tests then write a file, run Open, OpenFile or EnsureEncrypted on it, and judge the outcome by
 * the file's first bytes, the rows read back, the "backups" folder and the log records. The
 * injected fault outlives the call that sets it, so the fixture clears it after its tests.
 * Connections are closed before the file is opened another way or its bytes are compared with the
 * plain header.
 */
#include "infra/sqlite/encryption.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "infra/sqlite/data_file.h"
#include "infra/sqlite/passphrase.h"
#include "infra/sqlite/sqlite.h"
#include "platform/fs/atomic_file.h"
#include "platform/sql/dsn.h"
#include "platform/sql/errors.h"
#include "testing/temp_dir.h"

namespace tellam::infra::sqlite {
namespace {

namespace fs = std::filesystem;

// Returns fewer than `n` bytes for a shorter file and an empty string for a missing one, because
// the buffer is cut to what the read delivered. An inequality with the header therefore also holds
// for an empty file.
std::string Head(const fs::path& p, size_t n = 16) {
    std::ifstream in(p, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), static_cast<std::streamsize>(n));
    s.resize(static_cast<size_t>(in.gcount()));
    return s;
}

// The length is given because the header's sixteenth byte is a NUL; built from the literal alone,
// the string would stop at 15 characters and match no plain file.
const std::string kSQLiteHeader("SQLite format 3\0", 16);

TEST(DataFileTest, ConnectionStringsAndUriPath) {
    // In a URI '#' and '?' would end the path and '%' would start an escape, so these three are
    // percent-encoded: "a%b" becomes "a%25b".
    EXPECT_EQ(uriPath("/data/a%b#c?d.db"), "/data/a%25b%23c%3Fd.db");
    EXPECT_EQ(uriPath("C:\\Users\\x\\tellam\\data.db"), "C:/Users/x/tellam/data.db");
    // The plain target is a bare path rather than a "file:" URI; the encrypted one below is a URI
    // and so needs its path escaped.
    EXPECT_EQ(PlainDSN("/d/data.db"), "/d/data.db?_busy_timeout=30000");
    const std::string enc = EncryptedDSN("/d/50%/data.db");
    EXPECT_EQ(enc, "file:/d/50%25/data.db?_busy_timeout=30000&cipher=sqlcipher&key=" + Passphrase());
}

TEST(DataFileTest, DataFileLivesInTheDataFolder) {
    testing::ScopedDataDir dir;
    EXPECT_EQ(DataFile(), dir.data_dir() / "data.db");
}

TEST(PassphraseTest, KeyIs43UrlSafeCharacters) {
    const std::string& key = Passphrase();
    // Unpadded base64 carries 6 bits a character, so 32 bytes, or 256 bits, take 43 characters.
    // The URL-safe alphabet lets the key stand in a connection string without escaping.
    EXPECT_EQ(key.size(), 43u);
    EXPECT_EQ(key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    // Known vectors of unpadded URL-safe base64.
    EXPECT_EQ(decodePassphrase(std::string("\xfb\xff\xbf", 3)), "-_-_");
    // One byte, 0x66, splits into 011001 and 10 padded with zeros to 100000: 25 is 'Z' and 32 is
    // 'g'. No '=' follows.
    EXPECT_EQ(decodePassphrase("f"), "Zg");
    EXPECT_EQ(decodePassphrase("fo"), "Zm8");
}

TEST(PassphraseTest, RedactMasksTheKeyAlongTheCauseChain) {
    // The key sits in the inner error and is wrapped once more, so masking the outermost message
    // alone would not pass.
    Error inner = Error::New("near \"" + Passphrase() + "\": syntax error");
    Error wrapped = Error::Wrap("加密数据库失败", inner);
    Error clean = Redact(wrapped);
    EXPECT_EQ(clean.Text().find(Passphrase()), std::string::npos);
    EXPECT_NE(clean.Text().find("加密数据库失败"), std::string::npos);
    // Here the key is in the detail, which is looked for in LogText; the words around it must
    // survive so that the log still tells what went wrong.
    Error engine = Error::Wrap("加密数据库失败", Error::WithDetail("数据库语句执行出错", "near \"" + Passphrase() + "\""));
    EXPECT_EQ(Redact(engine).LogText().find(Passphrase()), std::string::npos) << "the log gets the engine's words masked";
    EXPECT_NE(Redact(engine).LogText().find("near"), std::string::npos);
    Error unrelated = Error::New("磁盘已满");
    // An error without a key in it keeps its identity through Redact, so comparisons against it go
    // on working.
    EXPECT_TRUE(Redact(unrelated).SameIdentity(unrelated));
}

TEST(PassphraseTest, RedactMasksAPageKey) {
    // A page key differs from the passphrase, so a search for the passphrase would miss it. It is
    // masked by its place instead: the value after "key=" up to the next '&', "raw:" included.
    const std::string text = "file:/d/data.db?cipher=sqlcipher&key=raw:00ff3a9c&x=1";
    EXPECT_EQ(Redact(text), "file:/d/data.db?cipher=sqlcipher&key=***&x=1");
    EXPECT_EQ(Redact(Error::New(text)).Text().find("00ff3a9c"), std::string::npos);
}

struct HeadCase {
    std::string name;
    std::optional<std::string> content;  // nullopt: no file
    bool encrypted;
};

TEST(IsEncryptedFileTest, DecidesByTheFirstSixteenBytes) {
    testing::TempDir dir;
    // The boundary is 16 bytes: 15 bytes of anything are too short for the header and count as
    // encrypted, while exactly the header with nothing after it counts as plain.
    const std::vector<HeadCase> cases = {
        {"missing", std::nullopt, false},
        {"empty", "", false},
        {"short", "0123456789", true},
        {"fifteen", std::string(15, 'x'), true},
        {"plain", kSQLiteHeader + std::string(100, '\0'), false},
        {"other", std::string(32, 'z'), true},
        {"header-only", kSQLiteHeader, false},
    };
    for (const auto& c : cases) {
        fs::path p = dir.path() / c.name;
        // Only cases with content write a file, which keeps "missing" apart from "empty"; both
        // give false, by different routes.
        if (c.content) {
            ASSERT_TRUE(platform::fs::WriteFileAtomic(p, *c.content, platform::fs::FileMode::Private));
        }
        auto got = IsEncryptedFile(p);
        ASSERT_TRUE(got) << c.name << ": " << got.error().Text();
        EXPECT_EQ(*got, c.encrypted) << c.name;
    }
    // A folder cannot be read as a file.
    EXPECT_FALSE(IsEncryptedFile(dir.path()));
}

// Gives a test a fresh folder with the path of a data file that does not exist yet, and a logger
// whose records stay in memory for the assertions. The file lies one folder down, so the "backups"
// folder made beside it is also inside the temporary folder and goes with it.
class EncryptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        sink_ = std::make_shared<logger::MemorySink>();
        log_ = std::make_shared<logger::Logger>(sink_);
        path_ = dir_.path() / "tellam" / "data.db";
        ASSERT_TRUE(platform::fs::EnsureDir(path_.parent_path()));
    }
    // The fault is global to the process, and this runs even when an assertion ended the test
    // early; otherwise the next test's encryption would fail too.
    void TearDown() override { SetEncryptFaultForTesting(EncryptFault::None); }

    // A plain data file with three tables and a few rows, as older versions left it.
    void MakePlainFile() {
        auto db = OpenFile(path_, Cipher::Plain);
        ASSERT_TRUE(db) << db.error().Text();
        for (const char* sql :
             {"CREATE TABLE members (id INTEGER PRIMARY KEY, nickname TEXT)", "CREATE TABLE bills (id INTEGER PRIMARY KEY, total INTEGER)",
              "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)", "INSERT INTO members (nickname) VALUES ('张三'), ('李四')",
              "INSERT INTO bills (total) VALUES (1500), (2500), (0)", "INSERT INTO notes (body) VALUES ('x')"}) {
            ASSERT_TRUE((*db)->Exec(sql)) << sql;
        }
        (*db)->Close();
        // Read after Close: the pool writes in WAL mode, and closing the last connection moves the
        // log's pages into the main file.
        ASSERT_EQ(Head(path_), kSQLiteHeader);
    }

    // Every row of the three tables, read through `db`.
    void ExpectRows(platform::sql::DB& db) {
        // Expects exactly what MakePlainFile wrote, so call it before a test adds rows to these
        // tables.
        auto members = db.Query("SELECT nickname FROM members ORDER BY id");
        ASSERT_TRUE(members) << members.error().Text();
        ASSERT_EQ(members->rows.size(), 2u);
        EXPECT_EQ(members->rows[1].Get<std::string>(0), "李四");
        auto total = db.QueryRow("SELECT SUM(total), COUNT(*) FROM bills");
        ASSERT_TRUE(total && *total);
        EXPECT_EQ((*total)->Get<int64_t>(0), 4000);
        // The sum, 1500 + 2500 + 0, would be the same if the zero bill were lost; the count of 3
        // catches that.
        EXPECT_EQ((*total)->Get<int64_t>(1), 3);
        auto notes = db.QueryRow("SELECT COUNT(*) FROM notes");
        ASSERT_TRUE(notes && *notes);
        EXPECT_EQ((*notes)->Get<int64_t>(0), 1);
    }

    std::vector<fs::path> SafetyCopies() const {
        std::vector<fs::path> out;
        // With the error code a missing "backups" folder gives an empty list instead of an
        // exception, which the tests expecting no copy rely on.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(path_.parent_path() / "backups", ec)) out.push_back(e.path());
        return out;
    }

    std::vector<nlohmann::ordered_json> RecordsWithMsg(const std::string& msg) const {
        std::vector<nlohmann::ordered_json> out;
        for (auto& r : sink_->Records()) {
            // Matches the whole message, so rewording a log message in the program means changing
            // it in these tests too.
            if (r["msg"] == msg) out.push_back(r);
        }
        return out;
    }

    testing::TempDir dir_;
    fs::path path_;
    std::shared_ptr<logger::MemorySink> sink_;
    std::shared_ptr<logger::Logger> log_;
};

TEST_F(EncryptionTest, PlainFileIsEncryptedInPlaceAndEveryRowReadsBack) {
    MakePlainFile();
    auto db = Open(log_, path_);
    ASSERT_TRUE(db) << db.error().Text();
    EXPECT_NE(Head(path_), kSQLiteHeader);
    ExpectRows(**db);

    auto copies = SafetyCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(Head(copies[0]), kSQLiteHeader);
    // rfind with position 0 looks at the start only, so this is a prefix test.
    EXPECT_EQ(copies[0].filename().string().rfind("pre-encrypt-", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(copies[0].c_str(), &st), 0);
    // The mask drops the file-type bits. The copy holds the data unencrypted, hence owner-only
    // access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto done = RecordsWithMsg("数据库已加密");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]["file"], path_.string());
    EXPECT_EQ(done[0]["plainBackup"], copies[0].string());
    for (const auto& line : sink_->Lines()) EXPECT_EQ(line.find(Passphrase()), std::string::npos) << line;

    // The next start finds it encrypted and leaves it alone.
    (*db)->Close();
    // A second run must add neither a safety copy nor a log record, so both counts stay at 1.
    ASSERT_TRUE(EnsureEncrypted(log_, path_));
    EXPECT_EQ(SafetyCopies().size(), 1u);
    EXPECT_EQ(RecordsWithMsg("数据库已加密").size(), 1u);
}

TEST_F(EncryptionTest, TheWriteAheadLogIsEncryptedAndCommittedRowsSurviveAReopen) {
    const std::string marker = "wal-marker-无人可读";
    auto db = Open(log_, path_);
    ASSERT_TRUE(db) << db.error().Text();
    auto mode = (*db)->QueryRow("PRAGMA journal_mode");
    ASSERT_TRUE(mode && *mode);
    EXPECT_EQ((*mode)->Get<std::string>(0), "wal");
    ASSERT_TRUE((*db)->Exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"));
    for (int i = 0; i < 50; ++i) ASSERT_TRUE((*db)->Exec("INSERT INTO notes (body) VALUES (?)", {marker}));

    // Committed pages wait in the log until a checkpoint; what is there is
    // ciphertext like the file itself.
    fs::path wal = path_;
    wal += "-wal";
    // Has to be looked at while the connection is open: SQLite removes the log when the last
    // connection closes cleanly.
    ASSERT_TRUE(fs::exists(wal));
    std::ifstream in(wal, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Without this the two searches below would pass on an empty log and prove nothing.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("wal-marker"), std::string::npos);
    // SQLite stores a table's CREATE statement as text in its schema page, so unencrypted pages
    // would show it.
    EXPECT_EQ(bytes.find("CREATE TABLE"), std::string::npos);
    (*db)->Close();

    auto again = Open(log_, path_);
    ASSERT_TRUE(again) << again.error().Text();
    auto count = (*again)->QueryRow("SELECT COUNT(*) FROM notes WHERE body = ?", {marker});
    ASSERT_TRUE(count && *count) << (count ? "" : count.error().Text());
    EXPECT_EQ((*count)->Get<int64_t>(0), 50);
    (*again)->Close();

    // Without the key the file opens to nothing readable.
    auto plain = OpenFile(path_, Cipher::Plain);
    // Opening succeeds even without the key, since SQLite reads the file only when a statement
    // needs it; the failure shows at the query.
    ASSERT_TRUE(plain);
    EXPECT_FALSE((*plain)->Query("SELECT COUNT(*) FROM notes"));
    (*plain)->Close();
}

TEST_F(EncryptionTest, FailingRekeyLeavesAPlainFileTheProgramRunsOn) {
    MakePlainFile();
    SetEncryptFaultForTesting(EncryptFault::Rekey);
    auto st = EnsureEncrypted(log_, path_);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text().rfind("加密数据库失败，已回退为明文: ", 0), 0u) << st.error().Text();
    // Counted before Open below, which meets the same fault again.
    EXPECT_EQ(RecordsWithMsg("原地加密数据库失败，将回退到备份").size(), 1u);

    // New falls back to the plain form for this run.
    auto db = Open(log_, path_);
    ASSERT_TRUE(db) << db.error().Text();
    EXPECT_EQ(Head(path_), kSQLiteHeader);
    ExpectRows(**db);
    EXPECT_EQ(RecordsWithMsg("数据库加密迁移失败，本次以明文模式运行（下次启动重试）").size(), 1u);
    ASSERT_TRUE((*db)->Exec("INSERT INTO notes (body) VALUES ('still works')"));
    (*db)->Close();

    // The next start without the fault encrypts it.
    SetEncryptFaultForTesting(EncryptFault::None);
    auto again = Open(log_, path_);
    ASSERT_TRUE(again) << again.error().Text();
    EXPECT_NE(Head(path_), kSQLiteHeader);
    auto notes = (*again)->QueryRow("SELECT COUNT(*) FROM notes");
    ASSERT_TRUE(notes && *notes);
    // One note from MakePlainFile and one written during the plain run: what was saved in the
    // fallback is carried into the encrypted file.
    EXPECT_EQ((*notes)->Get<int64_t>(0), 2);
}

TEST_F(EncryptionTest, FailedVerificationPutsThePlainCopyBack) {
    MakePlainFile();
    SetEncryptFaultForTesting(EncryptFault::Verify);
    auto st = EnsureEncrypted(log_, path_);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text().rfind("加密后校验失败，已回退为明文: integrity_check 未通过", 0), 0u)
        << st.error().Text();
    // This fault strikes after the file was encrypted in place, so a plain header here means the
    // safety copy was really put back.
    EXPECT_EQ(Head(path_), kSQLiteHeader);
    auto db = OpenFile(path_, Cipher::Plain);
    ASSERT_TRUE(db);
    ExpectRows(**db);
}

TEST_F(EncryptionTest, MissingAndEmptyFilesBecomeEncryptedOnFirstWrite) {
    for (bool empty : {false, true}) {
        std::error_code ec;
        // The second pass starts from the encrypted file the first one left, which has to go
        // before the empty one is written.
        fs::remove(path_, ec);
        if (empty) {
            ASSERT_TRUE(platform::fs::WriteFileAtomic(path_, "", platform::fs::FileMode::Private));
        }
        auto db = Open(log_, path_);
        ASSERT_TRUE(db) << db.error().Text();
        ASSERT_TRUE((*db)->Exec("CREATE TABLE t (x INTEGER)"));
        (*db)->Close();
        // Guards the next check, which an empty file would also pass.
        EXPECT_EQ(Head(path_).size(), 16u);
        EXPECT_NE(Head(path_), kSQLiteHeader);
        EXPECT_TRUE(SafetyCopies().empty());
    }
    // Nothing was migrated and no permissions had to be narrowed, so both passes log nothing.
    EXPECT_TRUE(sink_->Lines().empty());
}

TEST_F(EncryptionTest, TheDataFileAndItsSideFilesAreTheOwnersAlone) {
    auto mode = [](const fs::path& p) {
        struct stat st{};
        // 01000 lies outside the 0777 mask, so a file that is missing can never compare equal to
        // an expected mode.
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000;
    };
    auto side = [&](const char* suffix) {
        fs::path p = path_;
        // += appends to the file name itself, giving "data.db-wal"; / would name an entry inside a
        // folder.
        p += suffix;
        return p;
    };
    // However open the umask, a new file and the side files the engine makes for it.
    const mode_t old_umask = ::umask(0);
    // The umask belongs to the whole process, so it is put back right after this call, before an
    // assertion can leave the test.
    auto db = Open(log_, path_);
    ::umask(old_umask);
    ASSERT_TRUE(db) << db.error().Text();
    ASSERT_TRUE((*db)->Exec("CREATE TABLE t (x INTEGER)"));
    EXPECT_EQ(mode(path_), 0600u);
    EXPECT_EQ(mode(side("-wal")), 0600u);
    EXPECT_EQ(mode(side("-shm")), 0600u);
    (*db)->Close();

    // What an older run left readable by others is narrowed, and said so.
    ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
    // Made by hand because WAL mode does not use a rollback journal.
    std::ofstream(side("-journal")) << "";
    ASSERT_EQ(::chmod(side("-journal").c_str(), 0666), 0);
    auto again = Open(log_, path_);
    ASSERT_TRUE(again) << again.error().Text();
    (*again)->Close();
    EXPECT_EQ(mode(path_), 0600u);
    EXPECT_EQ(mode(side("-journal")), 0600u);
    // One record for the data file and one for the journal, the two whose modes were widened
    // above.
    EXPECT_EQ(RecordsWithMsg("数据库文件对其他用户可读，已改为仅本用户可读写").size(), 2u);
}

TEST_F(EncryptionTest, ArbitraryBytesCountAsEncryptedAndFailAtTheFirstStatement) {
    ASSERT_TRUE(platform::fs::WriteFileAtomic(path_, "0123456789", platform::fs::FileMode::Private));
    auto db = Open(log_, path_);
    ASSERT_TRUE(db) << db.error().Text();
    // Ten bytes without the header are taken for an encrypted file, so Open succeeds and the first
    // read fails. The bytes must stay as they were, in case they are someone's data.
    EXPECT_FALSE((*db)->Query("SELECT count(*) FROM sqlite_master"));
    EXPECT_EQ(Head(path_), "0123456789");
    EXPECT_TRUE(SafetyCopies().empty());
}

// The key part of a connection target.
std::string KeyOf(const std::string& target) { return target.substr(target.find("key=") + 4); }

TEST_F(EncryptionTest, ThePoolOpensByThePageKeyAndEveryOtherOpenerByThePassphrase) {
    // Opens by the passphrase itself, without PoolTarget, as the backups do.
    auto byPassphrase = [&]() {
        auto options = platform::sql::ParseSQLiteDSN(EncryptedDSN(path_));
        EXPECT_TRUE(options);
        options->limits.maxOpen = 1;
        return platform::sql::DB::OpenSQLite(*options);
    };
    // A new file gets its salt with the page key, which is the one the
    // passphrase derives for it: the backups open it by the passphrase.
    const std::string fresh = KeyOf(PoolTarget(path_));
    // "raw:" is 4 characters and a byte takes two hex digits: 4 + 2 * (32 + 16) = 100. The salt is
    // handed over because the new file has none to read.
    EXPECT_EQ(fresh.size(), 4u + 2 * (32 + 16)) << "the page key and the salt";
    EXPECT_TRUE(fresh.starts_with("raw:"));
    {
        auto db = OpenFile(path_, Cipher::Encrypted);
        ASSERT_TRUE(db) << db.error().Text();
        ASSERT_TRUE((*db)->Exec("CREATE TABLE t (x INTEGER)"));
        ASSERT_TRUE((*db)->Exec("INSERT INTO t VALUES (7)"));
        (*db)->Close();
    }
    {
        auto db = byPassphrase();
        ASSERT_TRUE(db) << db.error().Text();
        auto row = (*db)->QueryRow("SELECT x FROM t");
        ASSERT_TRUE(row && *row) << (row ? "no row" : row.error().LogText());
        EXPECT_EQ((*row)->Get<int64_t>(0), 7);
        ASSERT_TRUE((*db)->Exec("INSERT INTO t VALUES (8)"));
        (*db)->Close();
    }
    // A file the passphrase wrote: its salt is read from it.
    const std::string existing = KeyOf(PoolTarget(path_));
    // The salt is now in the file, so only the page key is passed: 4 + 64 = 68 characters.
    EXPECT_EQ(existing.size(), 4u + 2 * 32);
    EXPECT_TRUE(existing.starts_with("raw:"));
    auto db = OpenFile(path_, Cipher::Encrypted);
    ASSERT_TRUE(db);
    auto sum = (*db)->QueryRow("SELECT SUM(x) FROM t");
    ASSERT_TRUE(sum && *sum) << (sum ? "no row" : sum.error().LogText());
    // 7 was written through the page key and 8 through the passphrase; 15 shows that both openers
    // work on the same file.
    EXPECT_EQ((*sum)->Get<int64_t>(0), 15);
    (*db)->Close();
}

TEST_F(EncryptionTest, APageKeyDerivedAheadIsDerivedAgainWhenTheFileChangedMeanwhile) {
    // Ahead of the encryption of a plain file, which gives it a salt of its own.
    MakePlainFile();
    DerivePageKeyAhead(path_);
    auto db = Open(log_, path_);
    ASSERT_TRUE(db) << db.error().Text();
    ExpectRows(**db);
    (*db)->Close();
    // Ahead of a new file that another connection writes first.
    fs::remove(path_);
    DerivePageKeyAhead(path_);
    {
        platform::sql::SQLiteOptions first;
        // Built by hand to bypass PoolTarget, which would take the derivation begun ahead.
        first.target = "file:" + path_.string() + "?cipher=sqlcipher&key=" + Passphrase();
        auto made = platform::sql::DB::OpenSQLite(first);
        ASSERT_TRUE(made && (*made)->Exec("CREATE TABLE t (x INTEGER)"));
        (*made)->Close();
    }
    // 68 characters mean the salt was read from the file; the stale result for a new file would
    // carry its own salt and be 100 long.
    EXPECT_EQ(KeyOf(PoolTarget(path_)).size(), 4u + 2 * 32) << "the file's own salt, not the one made ahead";
    auto again = OpenFile(path_, Cipher::Encrypted);
    ASSERT_TRUE(again);
    EXPECT_TRUE((*again)->Query("SELECT x FROM t")) << "the page key fits the file";
}

TEST_F(EncryptionTest, AFileThePageKeyDoesNotOpenIsLeftToThePassphrase) {
    {
        platform::sql::SQLiteOptions other;
        other.target = "file:" + path_.string() + "?cipher=sqlcipher&key=another-key";
        auto db = platform::sql::DB::OpenSQLite(other);
        ASSERT_TRUE(db);
        ASSERT_TRUE((*db)->Exec("CREATE TABLE t (x INTEGER)"));
        (*db)->Close();
    }
    // The bare passphrase, without "raw:", shows that the derived key was tried on the file and
    // given up.
    EXPECT_EQ(KeyOf(PoolTarget(path_)), Passphrase());
    auto db = OpenFile(path_, Cipher::Encrypted);
    ASSERT_TRUE(db);
    auto read = (*db)->Query("SELECT x FROM t");
    ASSERT_FALSE(read);
    // The wrong key surfaces at the first statement as an error callers can recognise, not as a
    // failed open.
    EXPECT_TRUE(read.error().Is(platform::sql::ErrNotADatabase)) << read.error().LogText();
}

TEST_F(EncryptionTest, EncryptPlainFileEncryptsACopy) {
    MakePlainFile();
    ASSERT_TRUE(EncryptPlainFile(path_));
    EXPECT_NE(Head(path_), kSQLiteHeader);
    auto db = OpenFile(path_, Cipher::Encrypted);
    ASSERT_TRUE(db);
    ExpectRows(**db);
    EXPECT_TRUE(SafetyCopies().empty());
}

TEST_F(EncryptionTest, SafetyCopiesArePrunedAfterFourteenDays) {
    // The file is encrypted from the start, so EnsureEncrypted has nothing to convert, adds no
    // copy of its own and goes on to the pruning.
    auto db = OpenFile(path_, Cipher::Encrypted);
    ASSERT_TRUE(db && (*db)->Exec("CREATE TABLE t (x INTEGER)"));
    (*db)->Close();
    const fs::path backups = path_.parent_path() / "backups";
    ASSERT_TRUE(platform::fs::EnsureDir(backups));
    const auto now = fs::file_time_type::clock::now();
    struct Copy {
        std::string name;
        std::chrono::seconds age;
        bool kept;
    };
    // Age goes by the modification time, not the date in the name: the second name says 2024, yet
    // its 13 days keep it. The last two are 30 days old and stay because one lacks the .db ending
    // and the other the "pre-encrypt-" prefix.
    const std::vector<Copy> copies = {
        {"pre-encrypt-0.1.0-20240101-000000.db", std::chrono::hours(24 * 14) + std::chrono::seconds(1), false},
        {"pre-encrypt-0.1.0-20240102-000000.db", std::chrono::hours(24 * 13), true},
        {"pre-encrypt-x.txt", std::chrono::hours(24 * 30), true},
        {"backup-20240101.db", std::chrono::hours(24 * 30), true},
    };
    for (const auto& c : copies) {
        ASSERT_TRUE(platform::fs::WriteFileAtomic(backups / c.name, "x", platform::fs::FileMode::Private));
        // Set after the write, which would otherwise leave the current time on the file.
        fs::last_write_time(backups / c.name, now - c.age);
    }
    ASSERT_TRUE(EnsureEncrypted(log_, path_));
    for (const auto& c : copies) EXPECT_EQ(fs::exists(backups / c.name), c.kept) << c.name;
    auto pruned = RecordsWithMsg("已清理过期明文备份");
    ASSERT_EQ(pruned.size(), 1u);
    EXPECT_EQ(pruned[0]["file"], (backups / copies[0].name).string());
}

}  // namespace
}  // namespace tellam::infra::sqlite
