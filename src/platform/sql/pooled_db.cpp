#include "platform/sql/pooled_db.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/sql/errors.h"

namespace tellam::platform::sql {

namespace {

// The ReadBeside scopes open on this thread.
thread_local int readsBeside = 0;

// A connection out of the pool, shared by a held Conn and the transaction
// begun on it; given back when the last of them goes away.
struct Held {
    std::shared_ptr<Pool> pool;
    PoolEntry entry;
    bool inTx = false;
    // A held connection and its transaction may be handed between threads;
    // the engines' handles take one statement at a time.
    std::mutex mu;

    Held(std::shared_ptr<Pool> p, PoolEntry e) : pool(std::move(p)), entry(std::move(e)) {}
    ~Held() { pool->Give(std::move(entry)); }
    Session& session() { return *entry.session; }
};

class PooledTx final : public Tx {
public:
    PooledTx(std::shared_ptr<Held> held, WriterQueue::Turn turn)
        : held_(std::move(held)), turn_(std::move(turn)), owner_(std::this_thread::get_id()) {}
    ~PooledTx() override {
        if (!done_) Ignore(Rollback(), "未提交的事务在结束时回滚");
    }

    Dialect dialect() const override { return held_->pool->dialect(); }

    Result<ExecResult> Exec(std::string_view sql, const Args& args) override {
        if (done_) return Fail(ErrTxDone);
        std::lock_guard lk(held_->mu);
        return held_->session().Exec(sql, args, WriteGuard::Allow);
    }
    Result<Rows> Query(std::string_view sql, const Args& args) override {
        if (done_) return Fail(ErrTxDone);
        std::lock_guard lk(held_->mu);
        return held_->session().Query(sql, args, WriteGuard::Allow);
    }

    Status Commit() override {
        if (done_) return Fail(ErrTxDone);
        Status st;
        {
            std::lock_guard lk(held_->mu);
            st = held_->session().Commit();
            if (!st) Ignore(held_->session().Rollback(), "提交失败后的回滚，返回的是提交的错误");
        }
        Finish();
        return st;
    }
    Status Rollback() override {
        if (done_) return Fail(ErrTxDone);
        Status st;
        {
            std::lock_guard lk(held_->mu);
            st = held_->session().Rollback();
        }
        Finish();
        return st;
    }

    bool done() const { return done_; }

private:
    void Finish() {
        done_ = true;
        held_->inTx = false;
        held_->pool->NoteTxEnd(owner_);
        held_.reset();
        // After the connection is back, so that the next writer finds it idle.
        turn_.Leave();
    }

    std::shared_ptr<Held> held_;
    WriterQueue::Turn turn_;
    std::thread::id owner_;
    bool done_ = false;
};

// Begins a transaction on `held` for the calling thread; it keeps `turn`
// until it ends.
Result<std::unique_ptr<Tx>> BeginOn(const std::shared_ptr<Held>& held,
                                    std::optional<std::chrono::steady_clock::time_point> lockDeadline = std::nullopt,
                                    WriterQueue::Turn turn = {}) {
    {
        std::lock_guard lk(held->mu);
        TL_CHECK(held->session().Begin(lockDeadline));
    }
    held->inTx = true;
    held->pool->NoteTxBegin(std::this_thread::get_id());
    return std::unique_ptr<Tx>(std::make_unique<PooledTx>(held, std::move(turn)));
}

Status RefuseNested(const Pool& pool) {
    if (pool.ThreadHoldsTx(std::this_thread::get_id())) return Fail(ErrNestedTx);
    return Ok();
}

class PooledConn final : public Conn {
public:
    explicit PooledConn(std::shared_ptr<Held> held) : held_(std::move(held)) {}

    Dialect dialect() const override { return held_->pool->dialect(); }

    Result<ExecResult> Exec(std::string_view sql, const Args& args) override {
        WriteGuard guard = Guard();
        std::lock_guard lk(held_->mu);
        return held_->session().Exec(sql, args, guard);
    }
    Result<Rows> Query(std::string_view sql, const Args& args) override {
        WriteGuard guard = Guard();
        std::lock_guard lk(held_->mu);
        return held_->session().Query(sql, args, guard);
    }
    // Takes no turn among the database's writers: it holds a connection
    // already, which the writer whose turn it is may be waiting for. It
    // waits at the engine's lock as a writer of another process does.
    Result<std::unique_ptr<Tx>> Begin() override {
        if (held_->inTx) return Fail(ErrNestedTx);
        TL_CHECK(RefuseNested(*held_->pool));
        return BeginOn(held_);
    }

private:
    WriteGuard Guard() const {
        if (held_->inTx) return WriteGuard::Allow;
        return held_->pool->ThreadHoldsTx(std::this_thread::get_id()) ? WriteGuard::RefuseOnSQLite
                                                                       : WriteGuard::Allow;
    }

    std::shared_ptr<Held> held_;
};

class PooledDB final : public DB {
public:
    PooledDB(std::shared_ptr<Pool> pool, std::shared_ptr<WalCheckpointer> checkpoints,
             std::shared_ptr<WriterQueue> writers)
        : pool_(std::move(pool)), checkpoints_(std::move(checkpoints)), writers_(std::move(writers)) {}
    ~PooledDB() override { Close(); }

    Dialect dialect() const override { return pool_->dialect(); }

    Result<ExecResult> Exec(std::string_view sql, const Args& args) override {
        bool holds_tx = false;
        auto held = TL_TRY(Take(&holds_tx));
        return held->session().Exec(sql, args, holds_tx ? WriteGuard::RefuseOnSQLite : WriteGuard::Allow);
    }
    Result<Rows> Query(std::string_view sql, const Args& args) override {
        bool holds_tx = false;
        auto held = TL_TRY(Take(&holds_tx));
        return held->session().Query(sql, args, holds_tx ? WriteGuard::RefuseOnSQLite : WriteGuard::Allow);
    }

    Result<std::unique_ptr<Tx>> Begin() override {
        TL_CHECK(RefuseNested(*pool_));
        WriterQueue::Turn turn;
        std::optional<std::chrono::steady_clock::time_point> lockDeadline;
        if (writers_) {
            lockDeadline = std::chrono::steady_clock::now() + writers_->busyTimeout();
            turn = TL_TRY(writers_->Enter(*lockDeadline));
        }
        // With the turn held: a restart then holds back every writer of
        // this process behind it too, and it waits for none of them (the
        // checkpoint takes its connection outside the queue).
        if (checkpoints_) checkpoints_->WaitForRestart();
        // On SQLite the writer's own connection, whose page cache no other
        // commit has dropped (see Pool).
        auto held = TL_TRY(Take(nullptr, writers_ ? Pool::Use::Write : Pool::Use::Read));
        return BeginOn(held, lockDeadline, std::move(turn));
    }

    Status WithTx(const std::function<Status(Tx&)>& fn) override {
        auto tx = TL_TRY(Begin());
        Status st = fn(*tx);
        auto& pooled = static_cast<PooledTx&>(*tx);
        if (!st) {
            if (!pooled.done()) Ignore(tx->Rollback(), "事务内的步骤失败后的回滚，返回的是那一步的错误");
            return st;
        }
        if (pooled.done()) return Ok();  // `fn` ended the transaction itself
        return tx->Commit();
    }

    Result<std::unique_ptr<Conn>> Acquire() override {
        auto held = TL_TRY(Take(nullptr));
        return std::unique_ptr<Conn>(std::make_unique<PooledConn>(std::move(held)));
    }

    Status Ping() override {
        auto held = TL_TRY(Take(nullptr));
        return held->session().Ping();
    }

    void Close() override {
        StopCheckpoints();
        if (writers_) writers_->Close();
        pool_->Close();
    }

    PoolStats Stats() const override {
        return PoolStats{pool_->OpenCount(), pool_->IdleCount(), writers_ ? writers_->Waiting() : 0};
    }

    void StopCheckpoints() override {
        if (checkpoints_) checkpoints_->Stop();
    }
    CheckpointStats Checkpoints() const override { return checkpoints_ ? checkpoints_->Stats() : CheckpointStats{}; }

private:
    // A read goes to the writer's connection while no writer holds or waits
    // for its turn (see Pool), unless it runs beside another (ReadBeside).
    Result<std::shared_ptr<Held>> Take(bool* holds_tx) {
        const bool warm = writers_ && readsBeside == 0 && !writers_->Busy();
        return Take(holds_tx, warm ? Pool::Use::Warm : Pool::Use::Read);
    }
    Result<std::shared_ptr<Held>> Take(bool* holds_tx, Pool::Use use) {
        PoolEntry e = TL_TRY(pool_->Take(holds_tx, use));
        return std::make_shared<Held>(pool_, std::move(e));
    }

    std::shared_ptr<Pool> pool_;
    std::shared_ptr<WalCheckpointer> checkpoints_;
    std::shared_ptr<WriterQueue> writers_;
};

}  // namespace

ReadBeside::ReadBeside() { ++readsBeside; }
ReadBeside::~ReadBeside() { --readsBeside; }

std::shared_ptr<DB> NewPooledDB(std::shared_ptr<Pool> pool, std::shared_ptr<WalCheckpointer> checkpoints,
                                std::shared_ptr<WriterQueue> writers) {
    return std::make_shared<PooledDB>(std::move(pool), std::move(checkpoints), std::move(writers));
}

}  // namespace tellam::platform::sql
