#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "platform/sql/value.h"

namespace tellam::platform::sql {

// Whether a statement may write. A statement run outside a transaction by a
// thread that holds a transaction of the same database must not write on
// SQLite: it would wait for that very transaction's lock until the busy
// time-out.
enum class WriteGuard { Allow, RefuseOnSQLite };

// One native connection of a backend. The pool hands it to one user at a
// time, so a session needs no locking of its own.
class Session {
public:
    virtual ~Session() = default;
    [[nodiscard]] virtual Result<ExecResult> Exec(std::string_view sql, const Args& args, WriteGuard guard) = 0;
    [[nodiscard]] virtual Result<Rows> Query(std::string_view sql, const Args& args, WriteGuard guard) = 0;
    // `lockDeadline`, when given, ends a wait for another writer's lock at
    // that moment instead of after the busy time-out (SQLite; MySQL's BEGIN
    // takes no lock).
    [[nodiscard]] virtual Status Begin(std::optional<std::chrono::steady_clock::time_point> lockDeadline) = 0;
    [[nodiscard]] virtual Status Commit() = 0;
    [[nodiscard]] virtual Status Rollback() = 0;
    [[nodiscard]] virtual Status Ping() = 0;
    // A cheap check, without a round trip, that an idle connection is still
    // usable (the server may have closed it).
    virtual bool LooksAlive() = 0;
    // The failure that made the connection unfit for reuse, if one did.
    virtual std::optional<Error> Broken() const = 0;
    // Whether a transaction begun on it is still open: on SQLite some
    // failures (a full disk, a statement's ON CONFLICT ROLLBACK) end it by
    // themselves. Only the engine whose transactions are shared (SQLite)
    // needs to tell.
    virtual bool InTransaction() const { return true; }
};

}  // namespace tellam::platform::sql
