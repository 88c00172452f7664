#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "platform/sql/db.h"
#include "platform/sql/session.h"

namespace tellam::platform::sql {

// A native connection as the pool keeps it.
struct PoolEntry {
    std::unique_ptr<Session> session;
    std::chrono::steady_clock::time_point created;
    std::chrono::steady_clock::time_point returned;
};

// Keeps open connections for reuse within the limits: at most `maxOpen`
// connections in use and idle together, at most `maxIdle` idle ones, none
// older than `maxLifetime` or idle longer than `maxIdleTime`. A caller
// that finds every connection in use waits up to `waitTimeout` (beside at
// most `maxWaiting` others; one more is refused at once); a caller that
// holds a transaction of this pool opens one beyond `maxOpen` instead,
// since the connections it would wait for may be waiting for its lock.
// Once a connection has failed for its server (it came back broken, or
// opening one failed), callers hear that failure at once instead of waiting
// for connections, while one of them at a time opens a connection to find
// out whether the server is back; a connection that opens or comes back
// whole ends this. A server that stopped answering then holds no more
// callers than it holds connections and waiters, and none for longer than
// a statement's time-out.
// With `openAhead` the first connection opened sets off a background thread
// that opens the rest.
// On SQLite a connection drops its whole page cache when it finds that
// another connection has committed since its last read, and reads (and on
// an encrypted file decrypts and authenticates) every page again. So the
// transactions keep to one connection, the writer's, whose cache only its
// own commits change; a read takes the writer's too while no writer wants
// it (its cache is the only warm one), and another idle one otherwise.
class Pool {
public:
    using Opener = std::function<Result<std::unique_ptr<Session>>()>;
    // What a connection is taken for: a transaction (the writer's), a read
    // while no writer wants the writer's, any other use.
    enum class Use { Read, Warm, Write };

    Pool(Dialect dialect, PoolLimits limits, Opener opener);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    Dialect dialect() const { return dialect_; }

    // An idle connection, or a new one when the limits allow. `holds_tx`
    // tells whether the calling thread holds a transaction of this pool.
    [[nodiscard]] Result<PoolEntry> Take(bool* holds_tx = nullptr, Use use = Use::Read);
    // Back into the pool, or closed when it is broken, too old, or the idle
    // limit is reached.
    void Give(PoolEntry entry);
    // Closes the idle connections and waits for a connection being opened
    // ahead; those in use are closed when given back.
    void Close();

    bool ThreadHoldsTx(std::thread::id thread) const;
    void NoteTxBegin(std::thread::id thread);
    void NoteTxEnd(std::thread::id thread);

    // For tests and benchmarks: connections open (idle and in use) and idle,
    // callers waiting for one.
    int OpenCount() const;
    int IdleCount() const;
    int WaitingCount() const;

private:
    bool Expired(const PoolEntry& e, std::chrono::steady_clock::time_point now) const;
    bool CanOpen() const { return limits_.maxOpen <= 0 || open_ < limits_.maxOpen; }
    // Called with `mu_` held, after a connection opened.
    void StartOpeningAhead();
    // The idle connection to hand out for `use`, taken off the idle list;
    // called with `mu_` held and the list not empty.
    PoolEntry TakeIdle(Use use);
    void OpenAhead(int count);

    const Dialect dialect_;
    const PoolLimits limits_;
    const Opener opener_;

    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::vector<PoolEntry> idle_;
    int open_ = 0;
    int waiting_ = 0;
    // The failure of the server's last connection, until one works again.
    std::optional<Error> down_;
    bool probing_ = false;
    bool closed_ = false;
    bool opened_ahead_ = false;
    std::thread ahead_;
    std::unordered_map<std::thread::id, int> tx_threads_;
    // The connection the last transaction ran on, only compared (it may be
    // in use or closed by now).
    const Session* writer_ = nullptr;
};

}  // namespace tellam::platform::sql
