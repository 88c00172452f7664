#include "platform/sql/pooled_db.h"

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/sql/errors.h"

namespace tellam::platform::sql {

// A connection out of the pool, shared by a held Conn and the transaction
// begun on it; given back when the last of them goes away. Outside the
// anonymous namespace, as the writers' shared transaction (TxGroup, declared
// by the writer queue) holds one.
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

namespace {

// The ReadBeside scopes open on this thread.
thread_local int readsBeside = 0;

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

// Whether a statement may run in a transaction that other writers share:
// those that read or change rows. Transaction and savepoint statements would
// end or reshape the others' parts; a PRAGMA or a schema change is not
// undone with a part or runs only outside a transaction.
bool SharesWell(std::string_view sql) {
    size_t i = 0;
    while (i < sql.size() && (sql[i] == ' ' || sql[i] == '\t' || sql[i] == '\n' || sql[i] == '\r')) ++i;
    size_t end = i;
    while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
    std::string word(sql.substr(i, end - i));
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word == "SELECT" || word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "REPLACE" ||
           word == "WITH" || word == "VALUES";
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

}  // namespace

// A SQLite transaction that writers waiting in the queue join one after
// another (see DB::WithTx). The turn at the write lock passes from writer to
// writer with it, and with the turn the connection: one thread at a time
// uses it, the one whose part runs or the one that ends the transaction.
struct TxGroup {
    TxGroup(std::shared_ptr<Held> h, std::chrono::steady_clock::time_point began)
        : held(std::move(h)), began(began) {}

    // Until the transaction ends.
    std::shared_ptr<Held> held;
    const std::chrono::steady_clock::time_point began;
    // The writers let in so far, the first one's included; only the holder
    // of the turn reads or changes it.
    int joined = 1;

    std::mutex mu;
    std::condition_variable cv;
    // How the transaction ended: every writer whose part succeeded waits
    // for it and returns it.
    std::optional<Status> outcome;
    // The turn, left to the first writer when the last part failed: that
    // writer ends the transaction, so that the failed one hears its error
    // at once.
    WriterQueue::Turn closing;
};

namespace {

// A writer's part of a shared transaction, for the length of its `fn`.
class SharedTx final : public Tx {
public:
    explicit SharedTx(Held& held) : held_(held) {}

    Dialect dialect() const override { return held_.pool->dialect(); }
    Result<ExecResult> Exec(std::string_view sql, const Args& args) override {
        TL_CHECK(Check(sql));
        std::lock_guard lk(held_.mu);
        TL_CHECK(Open());
        return held_.session().Exec(sql, args, WriteGuard::Allow);
    }
    Result<Rows> Query(std::string_view sql, const Args& args) override {
        TL_CHECK(Check(sql));
        std::lock_guard lk(held_.mu);
        TL_CHECK(Open());
        return held_.session().Query(sql, args, WriteGuard::Allow);
    }
    Status Commit() override { return Fail(done_ ? ErrTxDone : ErrTxEndsWithFn); }
    Status Rollback() override { return Fail(done_ ? ErrTxDone : ErrTxEndsWithFn); }

    void End() { done_ = true; }

private:
    Status Check(std::string_view sql) const {
        if (done_) return Fail(ErrTxDone);
        if (!SharesWell(sql)) return Fail(ErrNotInSharedTx);
        return Ok();
    }
    // After the engine ended the transaction by itself, a statement would
    // run and commit on its own, outside everything the writers undo.
    Status Open() {
        if (!held_.session().InTransaction()) return Fail(ErrTxAborted);
        return Ok();
    }

    Held& held_;
    bool done_ = false;
};

class PooledDB final : public DB {
public:
    PooledDB(std::shared_ptr<Pool> pool, std::shared_ptr<WalCheckpointer> checkpoints,
             std::shared_ptr<WriterQueue> writers, SharedCommits shared)
        : pool_(std::move(pool)), checkpoints_(std::move(checkpoints)), writers_(std::move(writers)), shared_(shared) {}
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
        if (!writers_ || shared_.writers <= 1) return WithOwnTx(fn);
        TL_CHECK(RefuseNested(*pool_));
        const auto deadline = Clock::now() + writers_->busyTimeout();
        WriterQueue::Turn turn = TL_TRY(writers_->Enter(deadline, true));
        if (turn.group()) {
            auto group = turn.group();
            return Join(group, std::move(turn), fn);
        }
        return Lead(std::move(turn), deadline, fn);
    }

    Status WithOwnTx(const std::function<Status(Tx&)>& fn) override {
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
    using Clock = std::chrono::steady_clock;

    // The first writer: begins the transaction, as Begin does, and runs its
    // part. No one has joined while it runs, so a failure rolls back only
    // its own writes.
    Status Lead(WriterQueue::Turn turn, Clock::time_point deadline, const std::function<Status(Tx&)>& fn) {
        if (checkpoints_) checkpoints_->WaitForRestart();
        auto held = TL_TRY(Take(nullptr, Pool::Use::Write));
        {
            std::lock_guard lk(held->mu);
            TL_CHECK(held->session().Begin(deadline));
        }
        auto group = std::make_shared<TxGroup>(held, Clock::now());
        Status st = RunPart(*held, fn);
        if (st && !InTransaction(*held)) st = Fail(ErrTxAborted);
        if (!st) {
            {
                std::lock_guard lk(held->mu);
                Ignore(held->session().Rollback(), "事务内的步骤失败后的回滚，返回的是那一步的错误");
            }
            group->held.reset();
            held.reset();
            turn.Leave();  // after the connection is back, so that the next writer finds it idle
            return st;
        }
        held.reset();
        return PassOn(group, std::move(turn), true, Ok());
    }

    // A writer handed the turn with an open transaction: runs its part
    // inside a savepoint, so that a failure undoes only its own writes.
    Status Join(const std::shared_ptr<TxGroup>& group, WriterQueue::Turn turn, const std::function<Status(Tx&)>& fn) {
        Held& held = *group->held;
        Status st = Plain(held, "SAVEPOINT tellam_part");
        const bool saved = bool(st);
        if (saved) st = RunPart(held, fn);
        bool whole = InTransaction(held);
        if (whole && saved) {
            // A part that cannot be undone or kept as it stands leaves the
            // transaction in a state no writer asked for.
            if (!st) whole = Plain(held, "ROLLBACK TO tellam_part") && Plain(held, "RELEASE tellam_part");
            else if (Status released = Plain(held, "RELEASE tellam_part"); !released) {
                st = released;
                whole = false;
            }
        }
        if (!whole) {
            const Status lost = Fail(ErrTxAborted);
            {
                std::lock_guard lk(held.mu);
                Ignore(held.session().Rollback(), "共享事务中止后的回滚");
            }
            End(group, std::move(turn), lost);
            return st ? lost : st;
        }
        return PassOn(group, std::move(turn), false, st);
    }

    // After a part: hands the transaction to the next waiting writer while
    // the bounds allow, else ends it. Returns what this writer is told.
    Status PassOn(const std::shared_ptr<TxGroup>& group, WriterQueue::Turn turn, bool first, Status mine) {
        // A restart of the log waits for this transaction to end: it must
        // not grow while the restart is due.
        if (group->joined < shared_.writers && Clock::now() - group->began < shared_.held &&
            !(checkpoints_ && checkpoints_->RestartWanted())) {
            ++group->joined;
            if (turn.HandTo(group)) {
                if (!mine) return mine;
                return Await(group, first);
            }
            --group->joined;
        }
        if (!mine) {
            // The last part failed: the first writer, whose part succeeded
            // (a transaction whose first part fails ends at once) and who
            // waits, commits the others'.
            {
                std::lock_guard lk(group->mu);
                group->closing = std::move(turn);
            }
            group->cv.notify_all();
            return mine;
        }
        return Commit(group, std::move(turn));
    }

    // Waits until the transaction has ended, or (the first writer) until
    // the turn is left to it to end it.
    Status Await(const std::shared_ptr<TxGroup>& group, bool first) {
        std::unique_lock lk(group->mu);
        group->cv.wait(lk, [&] { return group->outcome.has_value() || (first && group->closing); });
        if (group->outcome) return *group->outcome;
        WriterQueue::Turn turn = std::move(group->closing);
        lk.unlock();
        return Commit(group, std::move(turn));
    }

    Status Commit(const std::shared_ptr<TxGroup>& group, WriterQueue::Turn turn) {
        Status st;
        {
            Held& held = *group->held;
            std::lock_guard lk(held.mu);
            st = held.session().Commit();
            if (!st) Ignore(held.session().Rollback(), "提交失败后的回滚，返回的是提交的错误");
        }
        End(group, std::move(turn), st);
        return st;
    }

    // Gives the connection and the turn back and tells the waiting writers.
    void End(const std::shared_ptr<TxGroup>& group, WriterQueue::Turn turn, const Status& outcome) {
        group->held.reset();
        turn.Leave();
        {
            std::lock_guard lk(group->mu);
            group->outcome = outcome;
        }
        group->cv.notify_all();
    }

    // Runs `fn` as the calling thread's transaction.
    Status RunPart(Held& held, const std::function<Status(Tx&)>& fn) {
        SharedTx tx(held);
        const auto self = std::this_thread::get_id();
        pool_->NoteTxBegin(self);
        Status st = fn(tx);
        tx.End();
        pool_->NoteTxEnd(self);
        return st;
    }

    static bool InTransaction(Held& held) {
        std::lock_guard lk(held.mu);
        return held.session().InTransaction();
    }
    static Status Plain(Held& held, std::string_view sql) {
        std::lock_guard lk(held.mu);
        auto r = held.session().Exec(sql, {}, WriteGuard::Allow);
        if (!r) return Fail(r.error());
        return Ok();
    }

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
    const SharedCommits shared_;
};

}  // namespace

ReadBeside::ReadBeside() { ++readsBeside; }
ReadBeside::~ReadBeside() { --readsBeside; }

std::shared_ptr<DB> NewPooledDB(std::shared_ptr<Pool> pool, std::shared_ptr<WalCheckpointer> checkpoints,
                                std::shared_ptr<WriterQueue> writers, SharedCommits shared) {
    return std::make_shared<PooledDB>(std::move(pool), std::move(checkpoints), std::move(writers), shared);
}

}  // namespace tellam::platform::sql
