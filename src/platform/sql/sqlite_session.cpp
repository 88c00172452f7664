#include "platform/sql/sqlite_session.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/sql/errors.h"
#include "platform/sql/stmt_cache.h"
#include "platform/sql/zone.h"
#include "sqlite3.h"

namespace tellam::platform::sql {

namespace {

void FinalizeStmt(sqlite3_stmt* s) { sqlite3_finalize(s); }

// The operator's words for the engine's result codes; the engine's own
// message ("attempt to write a readonly database") stays in the log.
const char* ReasonOf(int rc) {
    switch (rc & 0xff) {
        case SQLITE_READONLY: return "数据库文件是只读的";
        case SQLITE_IOERR: return "读写数据库文件时出错";
        case SQLITE_CORRUPT: return "数据库文件已损坏";
        case SQLITE_FULL: return "磁盘空间不足";
        case SQLITE_CANTOPEN: return "无法打开数据库文件";
        case SQLITE_PERM:
        case SQLITE_AUTH: return "没有访问数据库文件的权限";
        case SQLITE_NOMEM: return "内存不足";
        case SQLITE_TOOBIG: return "数据太大";
        case SQLITE_CONSTRAINT: return "数据不符合约束";
        case SQLITE_MISMATCH: return "数据类型不匹配";
        case SQLITE_INTERRUPT: return "数据库操作被中断";
        case SQLITE_ERROR: return "数据库语句执行出错";
        default: return "数据库引擎报告错误";
    }
}

std::string Reason(int rc) { return fmt::format("{}（SQLite 错误 {}）", ReasonOf(rc), rc); }

std::string EngineText(int rc, const char* msg) { return fmt::format("SQLite {}: {}", rc, msg); }

Error EngineError(sqlite3* db, int rc) {
    const std::string msg = EngineText(rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return EngineFailure(ErrBusy, msg);
        case SQLITE_NOTADB:
            return EngineFailure(ErrNotADatabase, msg);
        default:
            break;
    }
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) {
        return EngineFailure(ErrDuplicateKey, msg);
    }
    return EngineFailure(Reason(rc), msg);
}

bool OnlySeparators(const char* p) {
    for (; p != nullptr && *p != '\0'; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != ';') return false;
    }
    return true;
}

// Resets a statement and drops its bindings when a run ends, so that the
// cached statement is ready for the next run and holds no pointer into the
// caller's arguments.
struct ResetOnExit {
    sqlite3_stmt* stmt;
    ~ResetOnExit() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

// The engine's log hook: called after each commit in the WAL journal with
// the pages now in the log. Installing it turns the engine's own checkpoint
// after commits off.
int ReportCommit(void* checkpoints, sqlite3*, const char*, int logPages) {
    static_cast<WalCheckpointer*>(checkpoints)->NoteCommit(logPages);
    return SQLITE_OK;
}

// The engine's commit hook: a non-zero answer turns the commit into a
// rollback, and COMMIT fails.
int RefuseCommit(void* refuse) { return (*static_cast<const std::function<bool()>*>(refuse))() ? 1 : 0; }

using Clock = std::chrono::steady_clock;

// A connection's wait for a lock another connection holds. The engine's own
// busy time-out sleeps in growing steps, up to 100 ms at a time, so a writer
// sleeps on long after the lock was let go; this one looks again every
// couple of milliseconds, which costs one failed lock attempt each, until
// the busy time-out from the wait's first look, or the deadline a
// transaction's begin gives.
struct BusyWait {
    static constexpr auto kStep = std::chrono::milliseconds(2);

    std::chrono::milliseconds timeout;
    std::optional<Clock::time_point> until;
    Clock::time_point started{};

    // The engine's busy handler: `tries` counts the calls of this one wait.
    static int OnBusy(void* self, int tries) {
        auto& w = *static_cast<BusyWait*>(self);
        const auto now = Clock::now();
        if (tries == 0) w.started = now;
        const auto deadline = w.until ? *w.until : w.started + w.timeout;
        if (now >= deadline) return 0;
        std::this_thread::sleep_for(std::min<Clock::duration>(kStep, deadline - now));
        return 1;
    }
};

class SQLiteSession final : public Session {
public:
    SQLiteSession(sqlite3* db, std::unique_ptr<BusyWait> busy, std::shared_ptr<WalCheckpointer> checkpoints,
                  std::function<bool()> refuseCommit)
        : db_(db), busy_(std::move(busy)), checkpoints_(std::move(checkpoints)), refuseCommit_(std::move(refuseCommit)) {
        if (checkpoints_) sqlite3_wal_hook(db_, ReportCommit, checkpoints_.get());
        if (refuseCommit_) sqlite3_commit_hook(db_, RefuseCommit, &refuseCommit_);
    }
    ~SQLiteSession() override {
        cache_.Clear();
        sqlite3_close_v2(db_);
    }

    Result<ExecResult> Exec(std::string_view sql, const Args& args, WriteGuard guard) override {
        sqlite3_stmt* stmt = TL_TRY(Prepare(sql, args, guard));
        ResetOnExit reset{stmt};
        const sqlite3_int64 before = sqlite3_total_changes64(db_);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) return Fail(EngineError(db_, rc));
        ExecResult out;
        // sqlite3_changes keeps the count of the last INSERT, UPDATE or
        // DELETE; a statement of another kind must not report it again.
        if (sqlite3_total_changes64(db_) != before) {
            out.changed = sqlite3_changes64(db_);
            if (IsInsert(stmt)) out.lastInsertId = static_cast<uint64_t>(sqlite3_last_insert_rowid(db_));
        }
        return out;
    }

    Result<Rows> Query(std::string_view sql, const Args& args, WriteGuard guard) override {
        sqlite3_stmt* stmt = TL_TRY(Prepare(sql, args, guard));
        ResetOnExit reset{stmt};
        Rows out;
        const int n = sqlite3_column_count(stmt);
        out.columns.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) out.columns.emplace_back(sqlite3_column_name(stmt, i));
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::vector<Value> values;
            values.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) values.push_back(ReadColumn(stmt, i));
            out.rows.emplace_back(std::move(values));
        }
        if (rc != SQLITE_DONE) return Fail(EngineError(db_, rc));
        return out;
    }

    Status Begin(std::optional<Clock::time_point> lockDeadline) override {
        busy_->until = lockDeadline;
        Status st = Plain("BEGIN IMMEDIATE");
        busy_->until.reset();
        return st;
    }
    Status Commit() override { return Plain("COMMIT"); }
    Status Rollback() override {
        // Some failures (a full disk, say) end the transaction by themselves.
        if (sqlite3_get_autocommit(db_) != 0) return Ok();
        return Plain("ROLLBACK");
    }
    Status Ping() override {
        auto rows = Query("SELECT count(*) FROM sqlite_master", {}, WriteGuard::Allow);
        if (!rows) return Fail(rows.error());
        return Ok();
    }
    bool LooksAlive() override { return true; }
    std::optional<Error> Broken() const override { return std::nullopt; }
    bool InTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }

private:
    Status Plain(std::string_view sql) {
        auto r = Exec(sql, {}, WriteGuard::Allow);
        if (!r) return Fail(r.error());
        return Ok();
    }

    Result<sqlite3_stmt*> Prepare(std::string_view sql, const Args& args, WriteGuard guard) {
        sqlite3_stmt* stmt = cache_.Find(sql);
        if (stmt == nullptr) {
            const char* tail = nullptr;
            int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                        &stmt, &tail);
            if (rc != SQLITE_OK) return Fail(EngineError(db_, rc));
            if (stmt == nullptr) return Fail("SQL 语句为空");
            if (tail != nullptr && tail < sql.data() + sql.size() &&
                !OnlySeparators(std::string(tail, sql.data() + sql.size()).c_str())) {
                sqlite3_finalize(stmt);
                return Fail("一次只能执行一条 SQL 语句");
            }
            cache_.Put(sql, stmt);
        }
        if (guard == WriteGuard::RefuseOnSQLite && sqlite3_stmt_readonly(stmt) == 0) return Fail(ErrWriteBesideTx);
        TL_CHECK(Bind(stmt, args));
        return stmt;
    }

    Status Bind(sqlite3_stmt* stmt, const Args& args) {
        const int want = sqlite3_bind_parameter_count(stmt);
        if (want != static_cast<int>(args.size())) {
            return Fail(fmt::format("SQL 参数个数不符：语句需要 {} 个，提供了 {} 个", want, args.size()));
        }
        for (int i = 0; i < want; ++i) {
            const Value& v = args[static_cast<size_t>(i)];
            // Stored as a signed integer, a larger unsigned value would come
            // back negative and compare wrongly in SQL: refuse it instead.
            if (const auto* u = std::get_if<uint64_t>(&v.storage());
                u != nullptr && *u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
                sqlite3_clear_bindings(stmt);
                return Fail(fmt::format("第 {} 个参数 {} 超出 SQLite 整数范围（最大 {}），无法保存", i + 1, *u,
                                        std::numeric_limits<int64_t>::max()));
            }
            int rc = BindOne(stmt, i + 1, v);
            if (rc != SQLITE_OK) {
                sqlite3_clear_bindings(stmt);
                return Fail(EngineError(db_, rc));
            }
        }
        return Ok();
    }

    static int BindOne(sqlite3_stmt* stmt, int i, const Value& v) {
        const auto& s = v.storage();
        if (std::holds_alternative<std::monostate>(s)) return sqlite3_bind_null(stmt, i);
        if (const auto* x = std::get_if<int64_t>(&s)) return sqlite3_bind_int64(stmt, i, *x);
        if (const auto* x = std::get_if<uint64_t>(&s)) return sqlite3_bind_int64(stmt, i, static_cast<sqlite3_int64>(*x));
        if (const auto* x = std::get_if<std::string>(&s)) {
            return sqlite3_bind_text64(stmt, i, x->data(), x->size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        if (const auto* x = std::get_if<TimePoint>(&s)) {
            std::string text = FormatStoredTime(*x);
            return sqlite3_bind_text64(stmt, i, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        if (const auto* x = std::get_if<bool>(&s)) return sqlite3_bind_int(stmt, i, *x ? 1 : 0);
        if (const auto* x = std::get_if<double>(&s)) return sqlite3_bind_double(stmt, i, *x);
        return SQLITE_MISUSE;
    }

    static Value ReadColumn(sqlite3_stmt* stmt, int i) {
        switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
                return Value(static_cast<int64_t>(sqlite3_column_int64(stmt, i)));
            case SQLITE_FLOAT:
                return Value(sqlite3_column_double(stmt, i));
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const void* p = sqlite3_column_blob(stmt, i);
                int n = sqlite3_column_bytes(stmt, i);
                return Value(std::string(static_cast<const char*>(p), static_cast<size_t>(n)));
            }
            default:
                return Value();
        }
    }

    static bool IsInsert(sqlite3_stmt* stmt) {
        const char* sql = sqlite3_sql(stmt);
        while (*sql == ' ' || *sql == '\t' || *sql == '\n' || *sql == '\r') ++sql;
        return sqlite3_strnicmp(sql, "INSERT", 6) == 0 || sqlite3_strnicmp(sql, "REPLACE", 7) == 0;
    }

    sqlite3* db_;
    // Outlives the busy handler: the connection closes first.
    std::unique_ptr<BusyWait> busy_;
    // Outlives the hook: the connection closes first.
    std::shared_ptr<WalCheckpointer> checkpoints_;
    // Outlives the commit hook, as above.
    std::function<bool()> refuseCommit_;
    StmtCache<sqlite3_stmt, FinalizeStmt> cache_;
};

}  // namespace

Result<std::unique_ptr<Session>> OpenSQLiteSession(const SQLiteOptions& options,
                                                   std::shared_ptr<WalCheckpointer> checkpoints) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_URI | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX |
                      SQLITE_OPEN_EXRESCODE;
    int rc = sqlite3_open_v2(options.target.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The engine's message names no file; the target may hold the key.
        std::string msg = EngineText(rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return Fail(Error::WithDetail("打开 SQLite 数据库失败: " + Reason(rc), std::move(msg)));
    }
    sqlite3_extended_result_codes(db, 1);
    auto busy = std::make_unique<BusyWait>(BusyWait{options.busyTimeout, std::nullopt});
    sqlite3_busy_handler(db, BusyWait::OnBusy, busy.get());
    // Code in a file's schema (a view's or trigger's functions, a virtual
    // table) never runs with our statements' rights, and no statement may
    // write the schema or pages behind the engine's back.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    std::vector<std::string> pragmas;
    // The first statement that reads the file: a wrong key fails here.
    const bool wal = options.journal == SQLiteOptions::Journal::WAL;
    if (wal) pragmas.emplace_back("PRAGMA journal_mode = WAL");
    if (wal && checkpoints) {
        pragmas.push_back(fmt::format("PRAGMA journal_size_limit = {}", options.checkpoints.logKeepBytes));
    } else {
        checkpoints.reset();
    }
    // A committed checkout must survive a power cut: every commit is synced,
    // in the log as in the journal.
    pragmas.emplace_back("PRAGMA synchronous = FULL");
    if (options.cacheKib > 0) pragmas.push_back(fmt::format("PRAGMA cache_size = -{}", options.cacheKib));
    for (const auto& sql : pragmas) {
        rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            Error err = EngineError(db, rc);
            sqlite3_close_v2(db);
            return Fail(err);
        }
    }
    return std::unique_ptr<Session>(std::make_unique<SQLiteSession>(db, std::move(busy), std::move(checkpoints),
                                                                    options.refuseCommitForTesting));
}

}  // namespace tellam::platform::sql
