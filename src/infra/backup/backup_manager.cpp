#include "infra/backup/backup_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "infra/backup/file_copy.h"
#include "infra/sqlite/data_file.h"
#include "infra/sqlite/encryption.h"
#include "infra/sqlite/passphrase.h"
#include "platform/fs/atomic_file.h"
#include "platform/sql/db.h"

namespace tellam::infra::backup {

namespace fs = std::filesystem;
using platform::sql::DB;

namespace {

std::atomic<RestoreFault> g_fault{RestoreFault::None};

Error SystemCause(const fs::path& path, const std::error_code& ec) {
    return Error::FromErrno(path.string(), ec.value());
}

std::string PlainTarget(const fs::path& path) { return "file:" + sqlite::uriPath(path); }

std::string TargetOf(const fs::path& path, sqlite::Cipher cipher) {
    return cipher == sqlite::Cipher::Encrypted ? sqlite::EncryptedDSN(path) : PlainTarget(path);
}

// A connection of its own on `path`, outside the program's pool; the file's
// journal mode stays as it is.
Result<std::shared_ptr<DB>> OpenOwn(const fs::path& path, sqlite::Cipher cipher) {
    platform::sql::SQLiteOptions options;
    options.target = TargetOf(path, cipher);
    options.busyTimeout = std::chrono::milliseconds(sqlite::kBusyTimeoutMillis);
    options.journal = platform::sql::SQLiteOptions::Journal::Keep;
    options.cacheKib = 0;
    options.limits.maxOpen = 1;
    options.limits.maxIdle = 1;
    return DB::OpenSQLite(options);
}

template <class Fn>
Status WithOwn(const fs::path& path, sqlite::Cipher cipher, std::string_view openFailure, Fn&& fn) {
    auto opened = OpenOwn(path, cipher);
    if (!opened) return Fail(Error::Wrap(openFailure, opened.error()));
    auto db = std::move(*opened);
    Status st = fn(*db);
    db->Close();
    return st;
}

bool SameFile(const fs::path& a, const fs::path& b) {
    if (a.native() == b.native()) return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// The checks a file must pass before it may replace the live data: a
// database the key (or no key) opens, nothing in its schema that would run
// code inside our statements once the `derived` objects are dropped, the
// accounts table, and intact pages.
Status CheckDatabase(DB& db, const std::vector<platform::sql::SchemaObject>& derived) {
    const std::string schema = "SELECT type, name, coalesce(sql, '') FROM sqlite_master";
    auto rows = db.Query(schema);
    if (!rows) {
        if (rows.error().Is(platform::sql::ErrNotADatabase))
            return Fail(Error::Wrap("所选文件不是有效的 SQLite 数据库", rows.error()));
        return Fail(Error::Wrap("校验备份文件结构失败", rows.error()));
    }
    if (!derived.empty()) {
        if (auto st = platform::sql::DropSchemaObjects(db, derived); !st)
            return Fail(Error::Wrap("校验备份文件结构失败", st.error()));
        rows = db.Query(schema);
        if (!rows) return Fail(Error::Wrap("校验备份文件结构失败", rows.error()));
    }
    bool admins = false;
    for (const auto& row : rows->rows) {
        const std::string type = row.Get<std::string>(0);
        const std::string name = row.Get<std::string>(1);
        std::string sql = row.Get<std::string>(2);
        for (char& ch : sql) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (type == "trigger" || type == "view" || (type == "table" && sql.rfind("CREATE VIRTUAL", 0) == 0)) {
            return Fail(ErrForeignSchema);
        }
        if (type == "table" && name == "admins") admins = true;
    }
    if (!admins) return Fail("所选文件不是本系统的数据库备份（缺少关键表 \"admins\"）");
    auto check = db.Query("PRAGMA integrity_check");
    if (!check || check->rows.size() != 1 || check->rows[0].Get<std::string>(0) != "ok") return Fail(ErrDamaged);
    return Ok();
}

Result<int64_t> PageSize(DB& db) {
    auto row = TL_TRY(db.QueryRow("PRAGMA page_size"));
    return row ? row->Get<int64_t>(0) : 0;
}

// Rewrites the file with `pageSize`: the engine changes the page size only
// in a rollback journal, and only by rewriting every page.
Status SetPageSize(DB& db, int64_t pageSize) {
    TL_TRY(db.Query("PRAGMA journal_mode = DELETE"));
    TL_TRY(db.Exec(fmt::format("PRAGMA page_size = {}", pageSize)));
    TL_TRY(db.Exec("VACUUM"));
    if (TL_TRY(PageSize(db)) != pageSize) return Fail(fmt::format("无法将备份的页大小调整为 {}", pageSize));
    return Ok();
}

// Takes the encryption off in place (the engine refuses to in WAL mode).
Status Decrypt(DB& db) {
    TL_TRY(db.Query("PRAGMA journal_mode = DELETE"));
    TL_TRY(db.Query("PRAGMA rekey = ''"));
    return Ok();
}

Result<int64_t> FileSize(const fs::path& path, std::string_view failure) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) return Fail(Error::Wrap(failure, SystemCause(path, ec)));
    return static_cast<int64_t>(size);
}

Error Outgoing(const Error& err) { return sqlite::Redact(err); }

}  // namespace

void SetRestoreFaultForTesting(RestoreFault fault) { g_fault.store(fault); }

Manager::Manager(std::shared_ptr<logger::Logger> log, fs::path dataFile, platform::sql::BackupRetry retry,
                 std::vector<platform::sql::SchemaObject> derived)
    : log_(log ? std::move(log) : logger::NewDiscard()),
      dataFile_(std::move(dataFile)),
      retry_(retry),
      derived_(std::move(derived)) {}

fs::path Manager::dataDir() const {
    fs::path dir = dataFile_.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

Result<int64_t> Manager::BackupTo(std::stop_token stop, const fs::path& dest) const {
    return copyDB(stop, dest, dataFile_);
}

Status Manager::RefuseLiveFile(const fs::path& path) const {
    if (SameFile(path, dataFile_)) return Fail(ErrSameFile);
    return Ok();
}

Result<int64_t> Manager::copyDB(std::stop_token stop, const fs::path& dest, const fs::path& src) const {
    auto run = [&]() -> Result<int64_t> {
        if (SameFile(dest, src)) return Fail(ErrSameFile);
        if (stop.stop_requested()) return Fail(base::ErrCanceled);
        const fs::path folder = dest.parent_path().empty() ? fs::path(".") : dest.parent_path();
        if (auto st = platform::fs::EnsureDir(folder, platform::fs::DirMode::Private); !st)
            return Fail(Error::Wrap("创建目标目录失败", st.error()));
        auto encrypted = sqlite::IsEncryptedFile(dest);
        if (!encrypted) return Fail(Error::Wrap("识别目标文件格式失败", encrypted.error()));
        if (!*encrypted) {
            std::error_code ec;
            if (!fs::remove(dest, ec) && ec && ec != std::errc::no_such_file_or_directory)
                return Fail(Error::Wrap("清理目标文件失败", SystemCause(dest, ec)));
            // Created private before the engine fills it: the engine would
            // give a new file the umask's mode.
            platform::fs::UniqueFd fd(::open(dest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (!fd && errno != EEXIST)
                return Fail(Error::Wrap("打开目标数据库失败", Error::FromErrno(dest.string(), errno)));
        }
        auto source = TL_TRY(encryptedSourceCopy(src));
        struct Cleanup {
            std::function<void()>& fn;
            ~Cleanup() {
                if (fn) fn();
            }
        } cleanup{source.cleanup};
        TL_CHECK(platform::sql::OnlineBackup(sqlite::EncryptedDSN(dest), sqlite::EncryptedDSN(source.path), stop,
                                             retry_));
        if (::chmod(dest.c_str(), 0600) != 0)
            return Fail(Error::Wrap("读取目标文件信息失败", Error::FromErrno(dest.string(), errno)));
        return FileSize(dest, "读取目标文件信息失败");
    };
    auto r = run();
    if (!r) return Fail(Outgoing(r.error()));
    return r;
}

Result<Manager::Source> Manager::encryptedSourceCopy(const fs::path& src) const {
    auto encrypted = sqlite::IsEncryptedFile(src);
    if (!encrypted) return Fail(Error::Wrap("识别源数据库格式失败", encrypted.error()));
    if (*encrypted) return Source{src, {}};

    // A plain source: an encrypted copy beside the data file, never in the
    // shared temporary folder, since it holds every row in clear until it is
    // encrypted.
    platform::fs::UniqueFd probe(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
    if (!probe) return Fail(Error::Wrap("打开明文备份失败", Error::FromErrno(src.string(), errno)));
    probe.Reset();
    auto temp = MakeTempFile(dataDir(), "tellam-backup-src-", ".db");
    if (!temp) return Fail(Error::Wrap("创建临时文件失败", temp.error()));
    const fs::path path = temp->path;
    temp->fd.Reset();
    auto remove = [path] { RemoveDatabaseFile(path); };
    // Through the engine, not byte by byte: a plain live file runs in WAL
    // mode, and its latest commits may still be in the log beside it.
    if (auto st = platform::sql::OnlineBackup(PlainTarget(path), PlainTarget(src), {}, retry_); !st) {
        remove();
        return Fail(Error::Wrap("复制明文备份失败", st.error()));
    }
    if (auto st = sqlite::EncryptPlainFile(path); !st) {
        remove();
        return Fail(Error::Wrap("加密旧版明文备份失败", st.error()));
    }
    return Source{path, remove};
}

Result<fs::path> Manager::stage(const fs::path& path, bool matchPageSize) const {
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec) return Fail(Error::Wrap("读取备份文件失败", SystemCause(path, ec)));
    if (fs::is_directory(status)) return Fail(Error::Wrap("读取备份文件失败", Error::FromErrno(path.string(), EISDIR)));

    auto temp = MakeTempFile(dataDir(), "tellam-restore-", ".db");
    if (!temp) return Fail(Error::Wrap("创建临时文件失败", temp.error()));
    const fs::path staged = temp->path;
    auto run = [&]() -> Status {
        CopyStage failed;
        if (auto st = CopyInto(path, std::move(temp->fd), failed); !st)
            return Fail(Error::Wrap("读取备份文件失败", st.error()));
        auto encrypted = sqlite::IsEncryptedFile(staged);
        if (!encrypted) return Fail(Error::Wrap("识别备份文件格式失败", encrypted.error()));
        auto cipher = *encrypted ? sqlite::Cipher::Encrypted : sqlite::Cipher::Plain;
        int64_t livePageSize = 0;
        if (matchPageSize) {
            // The engine copies pages as they are: a copy of another page
            // size into the live file in WAL mode would leave it unreadable.
            TL_CHECK(WithOwn(dataFile_, sqlite::Cipher::Encrypted, "打开数据库失败", [&](DB& db) -> Status {
                livePageSize = TL_TRY(PageSize(db));
                return Ok();
            }));
        }
        bool resize = false;
        TL_CHECK(WithOwn(staged, cipher, "打开备份文件失败", [&](DB& db) -> Status {
            TL_CHECK(CheckDatabase(db, derived_));
            resize = livePageSize > 0 && TL_TRY(PageSize(db)) != livePageSize;
            return Ok();
        }));
        if (resize) {
            // The cipher fixes an encrypted file's page size; a plain file's
            // is rewritten, so the staged copy is decrypted for that. It is
            // private and beside the data file, as the live data is.
            if (cipher == sqlite::Cipher::Encrypted) {
                TL_CHECK(WithOwn(staged, cipher, "打开备份文件失败", [&](DB& db) -> Status {
                    if (auto st = Decrypt(db); !st) return Fail(Error::Wrap("调整备份文件页大小失败", st.error()));
                    return Ok();
                }));
                cipher = sqlite::Cipher::Plain;
            }
            TL_CHECK(WithOwn(staged, cipher, "打开备份文件失败", [&](DB& db) -> Status {
                if (auto st = SetPageSize(db, livePageSize); !st)
                    return Fail(Error::Wrap("调整备份文件页大小失败", st.error()));
                return Ok();
            }));
        }
        if (cipher == sqlite::Cipher::Plain) {
            if (auto st = sqlite::EncryptPlainFile(staged); !st)
                return Fail(Error::Wrap("加密旧版明文备份失败", st.error()));
        }
        return Ok();
    };
    if (auto st = run(); !st) {
        RemoveDatabaseFile(staged);
        return Fail(st.error());
    }
    return staged;
}

Status Manager::Validate(const fs::path& path) const {
    auto staged = stage(path, false);
    if (!staged) return Fail(Outgoing(staged.error()));
    RemoveDatabaseFile(*staged);
    return Ok();
}

Result<int64_t> Manager::RestoreFrom(std::stop_token stop, const fs::path& path, bool* replaced) const {
    if (replaced != nullptr) *replaced = false;
    auto run = [&]() -> Result<int64_t> {
        TL_CHECK(RefuseLiveFile(path));
        // Copying into a plain live file would delete it under the
        // program's open connections; its start-up encrypts it first.
        auto liveEncrypted = sqlite::IsEncryptedFile(dataFile_);
        if (!liveEncrypted) return Fail(Error::Wrap("识别数据库文件格式失败", liveEncrypted.error()));
        if (!*liveEncrypted) return Fail(ErrLivePlain);

        const fs::path staged = TL_TRY(stage(path, true));
        struct Remove {
            const fs::path& p;
            ~Remove() { RemoveDatabaseFile(p); }
        } remove{staged};
        TL_TRY(copyDB(stop, dataFile_, staged));
        if (replaced != nullptr) *replaced = true;

        TL_CHECK(WithOwn(dataFile_, sqlite::Cipher::Encrypted, "恢复数据成功但整理数据库失败: 打开数据库失败",
                         [&](DB& db) -> Status {
                             if (g_fault.load() == RestoreFault::Vacuum)
                                 return Fail("恢复数据成功但整理数据库失败: 模拟的整理故障");
                             if (auto r = db.Exec("VACUUM"); !r)
                                 return Fail(Error::Wrap("恢复数据成功但整理数据库失败", r.error()));
                             // The compacted pages reach the file itself now, so
                             // that its size is the restored database's.
                             Ignore(db.Query("PRAGMA wal_checkpoint(TRUNCATE)"), "未写回的页留在日志中，下次检查点写回");
                             return Ok();
                         }));
        return FileSize(dataFile_, "读取数据库文件信息失败");
    };
    auto r = run();
    if (!r) return Fail(Outgoing(r.error()));
    return r;
}

std::shared_ptr<Manager> New(std::shared_ptr<logger::Logger> log,
                             std::vector<platform::sql::SchemaObject> derived) {
    return std::make_shared<Manager>(std::move(log), sqlite::DataFile(), platform::sql::BackupRetry{},
                                     std::move(derived));
}

}  // namespace tellam::infra::backup
