#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "apierr/error.h"
#include "platform/sql/value.h"

namespace tellam::platform::sql {

// Runs statements: a pooled connection, a held connection or a transaction.
class Executor {
public:
    virtual ~Executor() = default;
    virtual Dialect dialect() const = 0;
    [[nodiscard]] virtual Result<ExecResult> Exec(std::string_view sql, const Args& args = {}) = 0;
    [[nodiscard]] virtual Result<Rows> Query(std::string_view sql, const Args& args = {}) = 0;
    // The first row, or nullopt when there is none.
    [[nodiscard]] Result<std::optional<Row>> QueryRow(std::string_view sql, const Args& args = {});
};

// A transaction: BEGIN IMMEDIATE on SQLite; on MySQL a plain transaction in
// which rows are locked with SELECT ... FOR UPDATE. Rolled back when it goes
// away without Commit.
class Tx : public Executor {
public:
    [[nodiscard]] virtual Status Commit() = 0;
    [[nodiscard]] virtual Status Rollback() = 0;
};

// A connection taken out of the pool and held until it goes away (the MySQL
// migration holds its advisory lock on one).
class Conn : public Executor {
public:
    [[nodiscard]] virtual Result<std::unique_ptr<Tx>> Begin() = 0;
};

struct PoolLimits {
    int max_open = 0;  // 0: no limit
    int max_idle = 2;
    std::chrono::milliseconds max_lifetime{0};   // 0: forever
    std::chrono::milliseconds max_idle_time{0};  // 0: forever
};

struct SQLiteOptions {
    // A plain path or a "file:" URI (with cipher and key parameters for an
    // encrypted file); opened with SQLITE_OPEN_URI.
    std::string target;
    std::chrono::milliseconds busy_timeout{30000};
    PoolLimits limits;
};

struct MySQLOptions {
    std::string host = "127.0.0.1";
    unsigned port = 3306;
    std::string user;
    std::string password;
    std::string database;
    std::string unix_socket;
    std::string charset = "utf8mb4";
    std::string collation;
    // The connection's time zone for DATETIME values: "Local" or an IANA name.
    std::string loc = "Local";
    std::chrono::milliseconds connect_timeout{0}, read_timeout{0}, write_timeout{0};
    enum class TLS { Off, Preferred, Required, VerifyCA, VerifyFull } tls = TLS::Off;
    std::string tls_ca;
    PoolLimits limits;
};

// The pool of connections to one database.
class DB : public Executor {
public:
    [[nodiscard]] static Result<std::shared_ptr<DB>> OpenSQLite(const SQLiteOptions& options);
    [[nodiscard]] static Result<std::shared_ptr<DB>> OpenMySQL(const MySQLOptions& options);

    // Runs `fn` in a transaction: committed when it returns success, rolled
    // back when it fails (its error is returned).
    [[nodiscard]] virtual Status WithTx(const std::function<Status(Tx&)>& fn) = 0;
    [[nodiscard]] virtual Result<std::unique_ptr<Conn>> Acquire() = 0;
    [[nodiscard]] virtual Status Ping() = 0;
    virtual void Close() = 0;
};

}  // namespace tellam::platform::sql
