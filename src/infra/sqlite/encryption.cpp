#include "infra/sqlite/encryption.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include "base/signal_stack.h"
#include "infra/sqlite/data_file.h"
#include "infra/sqlite/passphrase.h"
#include "platform/crypto/secure_token.h"
#include "platform/fs/atomic_file.h"
#include "platform/fs/unique_fd.h"
#include "tellam/build_info.h"

namespace tellam::infra::sqlite {

namespace fs = std::filesystem;
using platform::sql::DB;

namespace {

std::atomic<EncryptFault> g_fault{EncryptFault::None};

constexpr std::chrono::hours kPlainBackupMaxAge{24 * 14};

// The target of a connection to the file. A URI in both forms, so that no
// character of the path can be taken for a parameter.
std::string Target(const fs::path& path, Cipher cipher) {
    std::string target = "file:" + uriPath(path);
    if (cipher == Cipher::Encrypted) target += "?cipher=sqlcipher&key=" + Passphrase();
    return target;
}

// The SQLCipher scheme at the engine's defaults (version 4) makes the page key
// with PBKDF2-HMAC-SHA512 over the passphrase and the file's salt, its first
// 16 bytes.
constexpr int kKdfRounds = 256000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kPageKeyBytes = 32;

// The first kSaltBytes of the file; nullopt when it is shorter or unreadable.
std::optional<std::string> ReadSalt(const fs::path& path) {
    platform::fs::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    std::string salt(kSaltBytes, '\0');
    size_t got = 0;
    while (got < salt.size()) {
        ssize_t n = ::read(fd.Get(), salt.data() + got, salt.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        got += static_cast<size_t>(n);
    }
    return salt;
}

bool EmptyOrMissing(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? !fs::exists(path, ec) : size == 0;
}

// The engine takes "raw:" and the hexadecimal page key (and the salt, for a
// file not yet written) as that key itself and derives nothing.
std::string RawKeyTarget(const fs::path& path, const std::string& pageKey, const std::string& salt) {
    return "file:" + uriPath(path) + "?cipher=sqlcipher&key=" + std::string(kRawKeyPrefix) +
           platform::crypto::HexOf(pageKey) + platform::crypto::HexOf(salt);
}

// Whether a connection with `target` reads the file's schema.
bool Opens(const std::string& target) {
    platform::sql::SQLiteOptions options;
    options.target = target;
    options.journal = platform::sql::SQLiteOptions::Journal::Keep;
    options.cacheKib = 0;
    options.limits.maxOpen = 1;
    options.limits.maxIdle = 1;
    auto db = DB::OpenSQLite(options);
    if (!db) return false;
    auto rows = (*db)->QueryRow("SELECT count(*) FROM sqlite_master");
    (*db)->Close();
    return rows.has_value();
}

// The file's salt as the page key needs it: its first bytes, or a new one
// when the file has not been written yet; nullopt when neither applies.
struct Salt {
    std::string bytes;
    bool fresh = false;  // made here, for a file not written yet
    bool operator==(const Salt&) const = default;
};

std::optional<Salt> SaltOf(const fs::path& path) {
    if (!EmptyOrMissing(path)) {
        auto read = ReadSalt(path);
        if (!read) return std::nullopt;
        return Salt{std::move(*read), false};
    }
    // A log left beside an empty file holds pages under a salt this file
    // does not show yet: the engine finds it there.
    fs::path wal = path;
    wal += "-wal";
    if (!EmptyOrMissing(wal)) return std::nullopt;
    auto made = platform::crypto::RandomBytes(kSaltBytes);
    if (!made) return std::nullopt;
    return Salt{std::move(*made), true};
}

struct PageKey {
    Salt salt;
    std::string key;
};

std::optional<PageKey> DerivePageKey(const fs::path& path) {
    auto salt = SaltOf(path);
    if (!salt) return std::nullopt;
    auto key = platform::crypto::Pbkdf2Sha512(Passphrase(), salt->bytes, kKdfRounds, kPageKeyBytes);
    if (!key) return std::nullopt;
    return PageKey{std::move(*salt), std::move(*key)};
}

// The derivations begun ahead, by file.
std::mutex g_aheadMu;
std::map<fs::path, std::future<std::optional<PageKey>>> g_ahead;

std::optional<PageKey> TakeAhead(const fs::path& path) {
    std::future<std::optional<PageKey>> ahead;
    {
        std::lock_guard lock(g_aheadMu);
        auto it = g_ahead.find(path);
        if (it == g_ahead.end()) return std::nullopt;
        ahead = std::move(it->second);
        g_ahead.erase(it);
    }
    return ahead.get();
}

// Whether `made` still fits the file as it is now: encrypting a plain file
// gave it a salt of its own, and a new file may have been written meanwhile.
bool StillFits(const PageKey& made, const fs::path& path) {
    if (made.salt.fresh) return EmptyOrMissing(path);
    auto now = ReadSalt(path);
    return now && *now == made.salt.bytes;
}

}  // namespace

void DerivePageKeyAhead(const fs::path& path) {
    std::lock_guard lock(g_aheadMu);
    if (g_ahead.contains(path)) return;
    g_ahead.emplace(path, std::async(std::launch::async, [path] {
                        base::UseSignalStack();
                        return DerivePageKey(path);
                    }));
}

void AwaitPageKeysAhead() {
    std::map<fs::path, std::future<std::optional<PageKey>>> left;
    {
        std::lock_guard lock(g_aheadMu);
        left.swap(g_ahead);
    }
    for (auto& [path, ahead] : left) ahead.wait();
}

std::string PoolTarget(const fs::path& path) {
    const std::string byPassphrase = Target(path, Cipher::Encrypted);
    auto made = TakeAhead(path);
    if (!made || !StillFits(*made, path)) made = DerivePageKey(path);
    if (!made) return byPassphrase;
    if (made->salt.fresh) return RawKeyTarget(path, made->key, made->salt.bytes);
    // Checked once: a file the derived key does not open is left to the
    // passphrase, whose connections then say what is wrong with it.
    std::string raw = RawKeyTarget(path, made->key, "");
    return Opens(raw) ? raw : byPassphrase;
}

namespace {

// Runs `fn` on one held connection of a single-connection pool on `path`,
// closing the pool on every way out: pragmas such as cipher and rekey apply to
// the connection they ran on. The connection leaves the journal mode as the
// file has it: encryption switches it itself.
template <class Fn>
Status WithConnection(const fs::path& path, Cipher cipher, Fn&& fn) {
    platform::sql::SQLiteOptions options;
    options.target = Target(path, cipher);
    options.busyTimeout = std::chrono::milliseconds(kBusyTimeoutMillis);
    options.journal = platform::sql::SQLiteOptions::Journal::Keep;
    options.cacheKib = 0;
    options.limits.maxOpen = 1;
    options.limits.maxIdle = 1;
    auto opened = DB::OpenSQLite(options);
    if (!opened) return Fail(Redact(opened.error()));
    auto db = std::move(*opened);
    Status st = [&]() -> Status {
        auto conn = TL_TRY(db->Acquire());
        return fn(*conn);
    }();
    db->Close();
    if (!st) return Fail(Redact(st.error()));
    return Ok();
}

Result<int64_t> CountTables(platform::sql::Executor& db) {
    auto row = TL_TRY(db.QueryRow("SELECT count(*) FROM sqlite_master WHERE type='table'"));
    return row ? row->Get<int64_t>(0) : 0;
}

Result<int64_t> plainTableCount(const fs::path& path) {
    int64_t count = 0;
    TL_CHECK(WithConnection(path, Cipher::Plain, [&](platform::sql::Conn& c) -> Status {
        count = TL_TRY(CountTables(c));
        return Ok();
    }));
    return count;
}

std::string QuoteLiteral(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// A compacted plain copy of the data file. The copy holds every row in
// clear, so it is created private (0600) before the engine fills it.
Status vacuumIntoPlain(const fs::path& path, const fs::path& copy) {
    std::error_code ec;
    fs::remove(copy, ec);
    platform::fs::UniqueFd fd(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) return Fail(Error::FromErrno("创建明文备份文件失败", errno));
    fd.Reset();
    return WithConnection(path, Cipher::Plain, [&](platform::sql::Conn& c) -> Status {
        TL_TRY(c.Exec("VACUUM INTO " + QuoteLiteral(copy.string())));
        return Ok();
    });
}

Status encryptInPlace(const fs::path& path) {
    return WithConnection(path, Cipher::Plain, [&](platform::sql::Conn& c) -> Status {
        // The engine refuses to rekey a file in WAL mode; leave it first.
        TL_TRY(c.Query("PRAGMA journal_mode = DELETE"));
        if (auto r = c.Query("PRAGMA cipher = 'sqlcipher'"); !r)
            return Fail(Error::Wrap("设置加密算法失败", r.error()));
        if (g_fault.load() == EncryptFault::Rekey) return Fail("加密数据库失败: 模拟的加密故障");
        if (auto r = c.Query("PRAGMA rekey = " + QuoteLiteral(Passphrase())); !r) {
            return Fail(Error::Wrap("加密数据库失败", Redact(r.error())));
        }
        return Ok();
    });
}

// Opens the encrypted form and checks its integrity and, when given, that
// it holds as many tables as before.
Status verifyEncrypted(const fs::path& path, std::optional<int64_t> tables) {
    return WithConnection(path, Cipher::Encrypted, [&](platform::sql::Conn& c) -> Status {
        auto row = TL_TRY(c.QueryRow("PRAGMA integrity_check"));
        std::string result = row ? row->Get<std::string>(0) : std::string();
        if (g_fault.load() == EncryptFault::Verify) result = "模拟的校验故障";
        if (result != "ok") return Fail("integrity_check 未通过: " + result);
        if (tables) {
            int64_t after = TL_TRY(CountTables(c));
            if (after != *tables)
                return Fail(fmt::format("加密后表数量不一致：加密前 {}，加密后 {}", *tables, after));
        }
        return Ok();
    });
}

Status copyFile(const fs::path& from, const fs::path& to) {
    platform::fs::UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return Fail(Error::FromErrno("打开明文备份失败", errno));
    platform::fs::UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!out) return Fail(Error::FromErrno("创建恢复文件失败", errno));
    std::optional<Error> first;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(in.Get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            first = Error::FromErrno("读取明文备份失败", errno);
            break;
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out.Get(), buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                first = Error::FromErrno("写入恢复文件失败", errno);
                break;
            }
            done += w;
        }
        if (first) break;
    }
    if (!first && ::fsync(out.Get()) != 0) first = Error::FromErrno("写入恢复文件失败", errno);
    in.Reset();
    if (out.Close() != 0 && !first) first = Error::FromErrno("关闭恢复文件失败", errno);
    if (first) return Fail(*first);
    return Ok();
}

// Puts the plain safety copy back in place of the data file. A journal left
// by the failed encryption would be replayed onto the restored file, so the
// file's journals go with it.
Status restorePlainSnapshot(const fs::path& copy, const fs::path& target) {
    fs::path tmp = target;
    tmp += ".restore.tmp";
    TL_CHECK(copyFile(copy, tmp));
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int e = errno;
        std::error_code ec;
        fs::remove(tmp, ec);
        return Fail(Error::FromErrno("替换数据库文件失败", e));
    }
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::error_code ec;
        fs::path side = target;
        side += suffix;
        fs::remove(side, ec);
    }
    return Ok();
}

void prunePlainBackups(const std::shared_ptr<logger::Logger>& log, const fs::path& path) {
    std::error_code ec;
    fs::directory_iterator it(path.parent_path() / "backups", ec);
    if (ec) return;
    const auto cutoff = fs::file_time_type::clock::now() - kPlainBackupMaxAge;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("pre-encrypt-", 0) != 0 || name.size() < 3 || name.substr(name.size() - 3) != ".db")
            continue;
        std::error_code sec;
        if (!entry.is_regular_file(sec) || sec) continue;
        auto mtime = fs::last_write_time(entry.path(), sec);
        if (sec || mtime > cutoff) continue;
        if (fs::remove(entry.path(), sec); sec) {
            log->Warn("清理过期明文备份失败",
                      {{"file", entry.path().string()}, {"error", SystemError(sec.value())}});
        } else {
            log->Info("已清理过期明文备份", {{"file", entry.path().string()}});
        }
    }
}

std::string LocalStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// The answer to a failed encryption or verification: the plain copy back in
// place, and an error that says whether that worked.
Error RollBack(const std::shared_ptr<logger::Logger>& log, const fs::path& copy, const fs::path& path,
               const Error& cause, std::string_view warn, std::string_view what) {
    log->Warn(warn, {{"error", cause}});
    if (auto restored = restorePlainSnapshot(copy, path); !restored) {
        return Error::WithCause(fmt::format("{}（{}），且回退失败（{}），明文备份位于 {}", what, cause.Text(),
                                            restored.error().Text(), copy.string()),
                                cause);
    }
    return Error::Wrap(fmt::format("{}，已回退为明文", what), cause);
}

}  // namespace

void SetEncryptFaultForTesting(EncryptFault fault) { g_fault.store(fault); }

Result<std::shared_ptr<DB>> OpenFile(const fs::path& path, Cipher cipher, int64_t cacheMib) {
    platform::sql::SQLiteOptions options;
    options.target = cipher == Cipher::Encrypted ? PoolTarget(path) : Target(path, cipher);
    options.busyTimeout = std::chrono::milliseconds(kBusyTimeoutMillis);
    options.journal = platform::sql::SQLiteOptions::Journal::WAL;
    options.cacheKib = std::clamp<int64_t>(cacheMib, 1, int64_t{1} << 20) * 1024;
    options.limits.maxOpen = kPoolConnections;
    options.limits.maxIdle = kPoolConnections;
    options.limits.openAhead = true;
    auto db = DB::OpenSQLite(options);
    if (!db) return Fail(Redact(db.error()));
    return *db;
}

Result<bool> IsEncryptedFile(const fs::path& path) {
    platform::fs::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) return false;
        return Fail(Error::FromErrno("打开数据库文件失败", errno));
    }
    static constexpr char kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                         'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    char head[16];
    size_t got = 0;
    while (got < sizeof head) {
        ssize_t n = ::read(fd.Get(), head + got, sizeof head - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(Error::FromErrno("读取数据库文件失败", errno));
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    fd.Reset();
    if (got == 0) return false;
    if (got < sizeof head) return true;
    return std::memcmp(head, kHeader, sizeof head) != 0;
}

Status EncryptPlainFile(const fs::path& path) {
    TL_CHECK(encryptInPlace(path));
    return verifyEncrypted(path, std::nullopt);
}

Status EnsureEncrypted(const std::shared_ptr<logger::Logger>& log, const fs::path& path) {
    if (auto st = platform::fs::EnsureDir(path.parent_path().empty() ? fs::path(".") : path.parent_path());
        !st) {
        return Fail(Error::Wrap("创建数据目录失败", st.error()));
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return Ok();
        return Fail(Error::Wrap("读取数据库文件信息失败", Error::FromErrno(path.string(), errno)));
    }
    if (info.st_size == 0) return Ok();

    auto encrypted = IsEncryptedFile(path);
    if (!encrypted) return Fail(Error::Wrap("识别数据库是否已加密失败", encrypted.error()));
    if (!*encrypted) {
        auto tables = plainTableCount(path);
        if (!tables) return Fail(Error::Wrap("读取明文数据库结构失败", tables.error()));

        const fs::path backups = path.parent_path() / "backups";
        const fs::path copy = backups / fmt::format("pre-encrypt-{}-{}.db", build::kVersion, LocalStamp());
        if (auto st = platform::fs::EnsureDir(backups); !st)
            return Fail(Error::Wrap("创建备份目录失败", st.error()));
        if (auto st = vacuumIntoPlain(path, copy); !st) {
            return Fail(Error::Wrap("加密前备份明文数据库失败", st.error()));
        }
        if (auto st = encryptInPlace(path); !st) {
            return Fail(
                RollBack(log, copy, path, st.error(), "原地加密数据库失败，将回退到备份", "加密数据库失败"));
        }
        if (auto st = verifyEncrypted(path, *tables); !st) {
            return Fail(
                RollBack(log, copy, path, st.error(), "加密后校验失败，将回退到备份", "加密后校验失败"));
        }
        log->Info("数据库已加密", {{"file", path.string()}, {"plainBackup", copy.string()}});
    }
    prunePlainBackups(log, path);
    return Ok();
}

}  // namespace tellam::infra::sqlite
