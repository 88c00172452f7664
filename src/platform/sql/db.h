#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/sql/errors.h"
#include "platform/sql/value.h"

namespace tellam::platform::sql {

// Runs statements: a pooled connection, a held connection or a transaction.
// Parameters are written "?" and bound from `args` in order; a statement is
// one SQL statement. `ExecResult::changed` is what the engine reports: on
// MySQL the rows whose values changed (an UPDATE that writes the values a
// row already has counts 0), on SQLite the rows the statement matched. A
// conditional update that must tell the two apart puts its condition into
// the WHERE clause ("... WHERE read_at IS NULL"), which counts alike on both.
// On SQLite an unsigned value above INT64_MAX is refused, not wrapped.
class Executor {
public:
    virtual ~Executor() = default;
    virtual Dialect dialect() const = 0;
    [[nodiscard]] virtual Result<ExecResult> Exec(std::string_view sql, const Args& args = {}) = 0;
    [[nodiscard]] virtual Result<Rows> Query(std::string_view sql, const Args& args = {}) = 0;
    // The first row, or nullopt when there is none.
    [[nodiscard]] Result<std::optional<Row>> QueryRow(std::string_view sql, const Args& args = {});
};

// A transaction: BEGIN IMMEDIATE on SQLite, where the transactions of one
// database handle take the write lock in the order they were asked for (see
// WriterQueue); on MySQL a plain transaction in which rows are locked with
// SELECT ... FOR UPDATE. Rolled back when it goes
// away without Commit. It belongs to the thread that began it (the checks
// below go by thread); its statements run one at a time. While a thread holds a
// transaction, beginning another one of the same database fails with
// ErrNestedTx, and on SQLite a write through the database beside it fails
// with ErrWriteBesideTx (it would wait for its own transaction's lock).
class Tx : public Executor {
public:
    [[nodiscard]] virtual Status Commit() = 0;
    [[nodiscard]] virtual Status Rollback() = 0;
};

// A connection taken out of the pool and held until it goes away (the MySQL
// migration holds its advisory lock on one). A transaction begun on it runs
// on this connection and keeps it alive until the transaction ends.
class Conn : public Executor {
public:
    [[nodiscard]] virtual Result<std::unique_ptr<Tx>> Begin() = 0;
};

struct PoolLimits {
    int maxOpen = 0;  // 0: no limit
    int maxIdle = 2;  // 0 or less: keep no idle connection
    // Once the first connection has opened, open the rest up to the smaller
    // of maxOpen and maxIdle on a background thread, so that no later
    // caller pays the cost of opening one (about 160 ms of key derivation on
    // an encrypted file). Needs a maxOpen above 0.
    bool openAhead = false;
    std::chrono::milliseconds maxLifetime{0};   // 0: forever
    std::chrono::milliseconds maxIdleTime{0};  // 0: forever
    // How long a caller waits for a connection when maxOpen are in use.
    std::chrono::milliseconds waitTimeout{60000};
    // How many callers may wait for one at once (0: any number); one more
    // is refused at once, so that callers who need no database still find
    // threads of the program free while the database holds these.
    int maxWaiting = 0;
};

struct PoolStats {
    int open = 0;  // idle and in use
    int idle = 0;
    // Transactions waiting for their turn at the write lock (SQLite), each
    // without a connection.
    int writersWaiting = 0;
};

// When the write-ahead log is copied back into the data file (see
// WalCheckpointer).
struct WalCheckpoints {
    // Off: the engine's own checkpoint, inside the commit that makes the log
    // cross 1000 pages.
    bool background = true;
    // A checkpoint once this many pages of the log wait for one...
    int64_t pages = 1000;
    // ... or once the log has waited this long after the last commit.
    std::chrono::milliseconds idle{2000};
    // A passive checkpoint copies what the log holds when it begins; the log
    // starts again from its beginning only once a checkpoint has copied all
    // of it, so under writes that never pause for `idle` it would grow for
    // as long as they last. Once it holds this many pages, the checkpoint
    // waits for the readers and holds new writers back until the log can
    // start again (the engine's RESTART mode); passive passes just before
    // leave it little to copy by then.
    int64_t restartPages = 10000;
    // Once a checkpoint has copied the whole log, the next writer starts it
    // again from its beginning and cuts a longer file back to this size.
    int64_t logKeepBytes = int64_t{32} << 20;
    // Test hook: runs on the checkpoint thread before each checkpoint.
    std::function<void()> beforeCheckpointForTesting;
};

// What the background checkpoints did so far.
struct CheckpointStats {
    int64_t runs = 0;      // checkpoints run, failed ones included
    int64_t restarts = 0;  // of them, in RESTART mode
    int64_t failures = 0;  // checkpoints that returned an error
    int64_t commits = 0;   // commits reported by the log hook
    // Pages the commits appended to the log, all together.
    int64_t loggedPages = 0;
    // The log's length and the part of it copied back, as of the last
    // checkpoint, and the commits reported before it began.
    int64_t lastLogPages = 0;
    int64_t lastBackfilled = 0;
    int64_t lastRunCommits = 0;
};

// How many writers of this process may end with one commit (see
// DB::WithTx), SQLite only.
struct SharedCommits {
    // Writers in one transaction at most; 1: each its own.
    int writers = 8;
    // No writer joins a transaction begun longer ago than this: the first
    // one's answer waits for the last one's part and the commit.
    std::chrono::microseconds held{5000};
};

struct SQLiteOptions {
    // A plain path or a "file:" URI (with cipher and key parameters for an
    // encrypted file); opened with SQLITE_OPEN_URI. It may hold the key:
    // it is never written into an error text or a log.
    std::string target;
    std::chrono::milliseconds busyTimeout{30000};
    // In the rollback journal every read transaction checks page 1 again to
    // learn whether another connection changed the file, and drops its page
    // cache when it did; on an encrypted file each of those reads decrypts
    // and authenticates the page. The write-ahead log answers that question
    // from shared memory, keeps the cache warm across transactions and lets
    // readers run beside the writer. Keep leaves the file's mode as it is,
    // for the connections that encrypt a file in place (the engine refuses
    // to rekey in WAL mode).
    enum class Journal { WAL, Keep } journal = Journal::WAL;
    // Each connection's page cache, in KiB (0: the engine's 2 MiB). A miss
    // on an encrypted file pays decryption and the page's HMAC, so the cache
    // should hold the working set. Pages are allocated as they are read.
    int64_t cacheKib = 64 * 1024;
    // With the WAL journal only.
    WalCheckpoints checkpoints{};
    SharedCommits shared{};
    PoolLimits limits;
    // Test hook: asked at each commit of the pool's connections; true
    // turns the commit into a rollback, and COMMIT fails.
    std::function<bool()> refuseCommitForTesting = {};
};

struct MySQLOptions {
    std::string host = "127.0.0.1";
    unsigned port = 3306;
    std::string user;
    std::string password;
    std::string database;
    std::string unixSocket;
    std::string charset = "utf8mb4";
    std::string collation;
    // The connection's time zone for DATETIME values: "Local" (the
    // machine's zone), "UTC", a fixed offset such as "+08:00", or the name of
    // the machine's own zone; other zone names are refused (see zone.h).
    std::string loc = "Local";
    std::chrono::milliseconds connectTimeout{0}, readTimeout{0}, writeTimeout{0};
    // The connection's wait for a row or table lock held by another (0: the
    // server's own). Below the read time-out, so that a long wait for a lock
    // ends as the engine's busy error rather than as a lost connection.
    std::chrono::milliseconds lockWaitTimeout{0};
    // Off: plain. Preferred: TLS when the server offers it, unchecked.
    // Required: TLS, certificate unchecked. VerifyCA: the chain is checked
    // against tls_ca (or the system's roots). VerifyFull: also the host name.
    enum class TLS { Off, Preferred, Required, VerifyCA, VerifyFull } tls = TLS::Off;
    std::string tlsCa;
    PoolLimits limits;

    // The name of the registered TLS setting a parsed "tls" parameter named
    // (see RegisterMySQLTLS), empty otherwise.
    std::string tlsConfig;
    // Set when the text asked for clientFoundRows=true. OpenMySQL refuses
    // it: on MySQL an UPDATE reports the rows it changed, and code that
    // counts on that must not be handed matched rows instead.
    bool clientFoundRows = false;
    uint64_t maxAllowedPacket = 64ull << 20;
    // Every parameter of a parsed text, decoded, as written (last one wins).
    std::map<std::string, std::string> params;
};

// The pool of connections to one database.
class DB : public Executor {
public:
    [[nodiscard]] static Result<std::shared_ptr<DB>> OpenSQLite(const SQLiteOptions& options);
    [[nodiscard]] static Result<std::shared_ptr<DB>> OpenMySQL(const MySQLOptions& options);

    // Runs `fn` in a transaction: committed when it returns success, rolled
    // back when it fails (its error is returned). Its success is returned
    // only once the commit has returned (synced, on SQLite), never before.
    //
    // On SQLite the writers of this process take turns at one write lock,
    // each paying its own commit: the sync, and on an encrypted file the
    // encryption and authentication of every page it wrote, though most
    // writers write the same few pages (the last leaves of the time
    // indexes, the running totals). So a writer that finds others waiting
    // when its `fn` is done leaves its transaction open and hands it to the
    // one at the front of the queue, which runs its own `fn` on its own
    // thread inside a SAVEPOINT of that transaction, and so on; the last
    // one commits for all (see SharedCommits for the bounds). What holds:
    //  - the parts run one after another, in the queue's order, each seeing
    //    the parts before it as a later transaction would: together they
    //    are those transactions one after another;
    //  - a `fn` that fails is rolled back to its savepoint and its writer
    //    gets its error at once; the others are untouched;
    //  - no writer hears success before the shared COMMIT returned; when it
    //    fails (or the engine ends the transaction by itself), every writer
    //    whose part had succeeded gets that failure and nothing is kept;
    //  - a writer joins only when it already waits and the transaction is
    //    young (no one waits for company), so a lone writer commits at
    //    once; each writer's wait for its turn ends at its own busy
    //    time-out, as before.
    // So `fn` must read through `tx` (a read beside it, through the
    // database, does not see the parts before its own), must not begin,
    // end or name savepoints, run PRAGMAs or change the schema (its
    // statements are refused on SQLite: use WithOwnTx), and must not call
    // Commit or Rollback (refused): its transaction ends with it. Anything
    // kept in memory about its writes becomes true only once WithTx has
    // returned success.
    [[nodiscard]] virtual Status WithTx(const std::function<Status(Tx&)>& fn) = 0;
    // As WithTx, in a transaction no other writer shares, with any
    // statement (the migration's schema changes); the same as WithTx on
    // MySQL.
    [[nodiscard]] virtual Status WithOwnTx(const std::function<Status(Tx&)>& fn) = 0;
    [[nodiscard]] virtual Result<std::unique_ptr<Tx>> Begin() = 0;
    [[nodiscard]] virtual Result<std::unique_ptr<Conn>> Acquire() = 0;
    [[nodiscard]] virtual Status Ping() = 0;
    // Ends the background checkpoints first (see StopCheckpoints).
    virtual void Close() = 0;
    virtual PoolStats Stats() const = 0;

    // On SQLite with background checkpoints: ends them, after the one that
    // may be running, so that the checkpoint at stop runs alone; the log
    // keeps later commits for it. Nothing elsewhere.
    virtual void StopCheckpoints() = 0;
    // Their figures (all zero without them).
    virtual CheckpointStats Checkpoints() const = 0;
};

// While one lives, the calling thread's statements run beside another thread's
// reads of the same work (a report's independent parts read side by side):
// on SQLite they leave the writer's connection, which reads take while no
// writer wants it, to that other thread and take another idle one. Left to
// whichever thread asks first, the parts trade connections from one call to
// the next, and a part that lands on a connection whose page cache holds
// another part's pages reads (and on an encrypted file decrypts) all of its
// own again: on a busy report that is a call twice as slow. So each part
// keeps to its connection. Nothing on MySQL. Scopes nest.
class ReadBeside {
public:
    ReadBeside();
    ~ReadBeside();
    ReadBeside(const ReadBeside&) = delete;
    ReadBeside& operator=(const ReadBeside&) = delete;
};

}  // namespace tellam::platform::sql
