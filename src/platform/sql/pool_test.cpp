#include "platform/sql/pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sql/errors.h"
#include "testing/eventually.h"

namespace tellam::platform::sql {
namespace {

using namespace std::chrono_literals;

class FakeSession final : public Session {
public:
    Result<ExecResult> Exec(std::string_view, const Args&, WriteGuard) override { return ExecResult{}; }
    Result<Rows> Query(std::string_view, const Args&, WriteGuard) override { return Rows{}; }
    Status Begin(std::optional<std::chrono::steady_clock::time_point>) override { return {}; }
    Status Commit() override { return {}; }
    Status Rollback() override { return {}; }
    Status Ping() override { return {}; }
    bool LooksAlive() override { return true; }
    std::optional<Error> Broken() const override { return broken; }

    std::optional<Error> broken;
};

// Opens fake connections, counting them; an open can be held at a gate, and
// chosen opens fail.
class Opener {
public:
    Pool::Opener Fn() {
        return [this]() -> Result<std::unique_ptr<Session>> {
            std::unique_lock lk(mu_);
            const int n = ++calls_;
            cv_.notify_all();
            cv_.wait(lk, [&] { return !held_; });
            if (n == failing_) return Fail(Error::New("连接被拒绝"));
            return std::unique_ptr<Session>(std::make_unique<FakeSession>());
        };
    }
    void Hold(bool on) {
        std::lock_guard lk(mu_);
        held_ = on;
        cv_.notify_all();
    }
    void FailCall(int n) {
        std::lock_guard lk(mu_);
        failing_ = n;
    }
    // Waits until `n` opens have begun.
    bool WaitCalls(int n) {
        std::unique_lock lk(mu_);
        return cv_.wait_for(lk, 30s, [&] { return calls_ >= n; });
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    int calls_ = 0;
    int failing_ = 0;
    bool held_ = false;
};

using tellam::testing::Eventually;

PoolLimits Limits(int maxOpen, int maxIdle, bool ahead) {
    PoolLimits l;
    l.maxOpen = maxOpen;
    l.maxIdle = maxIdle;
    l.openAhead = ahead;
    l.waitTimeout = 200ms;
    return l;
}

TEST(Pool, TheFirstConnectionOpensTheRestAheadUpToTheIdleLimit) {
    Opener opener;
    Pool pool(Dialect::SQLite, Limits(4, 3, true), opener.Fn());
    auto first = pool.Take();
    ASSERT_TRUE(first);
    ASSERT_TRUE(Eventually([&] { return pool.IdleCount() == 2; }));
    EXPECT_EQ(pool.OpenCount(), 3);
    // The ones opened ahead are handed out before anything new is opened.
    auto second = pool.Take();
    auto third = pool.Take();
    ASSERT_TRUE(second && third);
    EXPECT_EQ(pool.OpenCount(), 3);
    pool.Give(std::move(*first));
    pool.Give(std::move(*second));
    pool.Give(std::move(*third));
    EXPECT_EQ(pool.IdleCount(), 3);
}

// A connection keeps its page cache only while no other connection commits:
// transactions go back to the writer's connection, and reads that a writer
// may be waiting behind go elsewhere while another one is idle.
TEST(Pool, TransactionsKeepToTheWritersConnectionAndReadsGoElsewhere) {
    Opener opener;
    Pool pool(Dialect::SQLite, Limits(3, 3, false), opener.Fn());
    auto w = pool.Take(nullptr, Pool::Use::Write);
    auto r = pool.Take();
    ASSERT_TRUE(w && r);
    const Session* writer = w->session.get();
    const Session* reader = r->session.get();
    pool.Give(std::move(*w));
    pool.Give(std::move(*r));  // the newest idle one now

    auto again = pool.Take(nullptr, Pool::Use::Write);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->session.get(), writer);
    pool.Give(std::move(*again));  // the newest idle one now

    // While no writer wants it, a read takes the writer's warm cache.
    auto warm = pool.Take(nullptr, Pool::Use::Warm);
    ASSERT_TRUE(warm);
    EXPECT_EQ(warm->session.get(), writer);
    pool.Give(std::move(*warm));

    auto read = pool.Take();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->session.get(), reader);
    // With the reader's in use, a read takes the writer's rather than open one.
    auto second = pool.Take();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->session.get(), writer);
    EXPECT_EQ(pool.OpenCount(), 2);
    pool.Give(std::move(*read));
    pool.Give(std::move(*second));
}

TEST(Pool, AFailedOpenAheadGivesBackItsSlotsAndTheNextCallerOpensItsOwn) {
    Opener opener;
    opener.FailCall(2);
    Pool pool(Dialect::SQLite, Limits(3, 3, true), opener.Fn());
    auto first = pool.Take();
    ASSERT_TRUE(first);
    ASSERT_TRUE(opener.WaitCalls(2));
    ASSERT_TRUE(Eventually([&] { return pool.OpenCount() == 1; }));
    auto second = pool.Take();
    ASSERT_TRUE(second) << second.error().Text();
    EXPECT_EQ(pool.OpenCount(), 2);
}

TEST(Pool, ACallerWaitsForTheConnectionOpenedAheadInsteadOfOpeningOne) {
    Opener opener;
    Pool pool(Dialect::SQLite, Limits(2, 2, true), opener.Fn());
    auto first = pool.Take();
    ASSERT_TRUE(first);
    opener.Hold(true);
    ASSERT_TRUE(opener.WaitCalls(2));
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        auto e = pool.Take();
        EXPECT_TRUE(e) << e.error().Text();
        got = true;
        if (e) pool.Give(std::move(*e));
    });
    opener.Hold(false);
    waiter.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(pool.OpenCount(), 2);
}

TEST(Pool, AllInUseTimesOutUnlessTheCallerHoldsATransaction) {
    Opener opener;
    Pool pool(Dialect::MySQL, Limits(1, 1, false), opener.Fn());
    auto held = pool.Take();
    ASSERT_TRUE(held);
    auto waited = pool.Take();
    ASSERT_FALSE(waited);
    EXPECT_TRUE(waited.error().Is(ErrPoolTimeout)) << waited.error().Text();

    // The connection it would wait for may be waiting on its own lock.
    pool.NoteTxBegin(std::this_thread::get_id());
    bool holds = false;
    auto beyond = pool.Take(&holds);
    ASSERT_TRUE(beyond) << beyond.error().Text();
    EXPECT_TRUE(holds);
    EXPECT_EQ(pool.OpenCount(), 2);
    pool.NoteTxEnd(std::this_thread::get_id());

    // The one beyond the limit is closed when given back, not kept idle.
    pool.Give(std::move(*beyond));
    EXPECT_EQ(pool.OpenCount(), 1);
    EXPECT_EQ(pool.IdleCount(), 0);
    pool.Give(std::move(*held));
    EXPECT_EQ(pool.IdleCount(), 1);
}

// A connection comes back from a server that failed: the callers waiting for
// one hear the failure at once. The next caller opens a connection to find
// out whether the server is back, and while it does every other caller hears
// the failure at once too; the connection it opens ends that.
TEST(Pool, AFailedServerIsHeardAtOnceWhileOneCallerFindsOutWhetherItIsBack) {
    Opener opener;
    PoolLimits limits = Limits(2, 2, false);
    limits.waitTimeout = 30s;
    Pool pool(Dialect::MySQL, limits, opener.Fn());
    auto first = pool.Take();
    auto second = pool.Take();
    ASSERT_TRUE(first && second);
    std::vector<Result<PoolEntry>> heard;
    std::mutex heardMu;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i) {
        waiters.emplace_back([&] {
            auto e = pool.Take();
            std::lock_guard lk(heardMu);
            heard.push_back(std::move(e));
        });
    }
    ASSERT_TRUE(Eventually([&] { return pool.WaitingCount() == 2; }));

    const Error lost = Error::New("无法连接数据库服务器");
    static_cast<FakeSession&>(*first->session).broken = lost;
    pool.Give(std::move(*first));
    for (auto& t : waiters) t.join();
    ASSERT_EQ(heard.size(), 2u);
    for (const auto& h : heard) {
        ASSERT_FALSE(h);
        EXPECT_TRUE(h.error().Is(lost)) << h.error().Text();
    }

    opener.Hold(true);
    Result<PoolEntry> probe = Fail(Error::New("not yet"));
    std::thread prober([&] { probe = pool.Take(); });
    ASSERT_TRUE(opener.WaitCalls(3));
    auto meanwhile = pool.Take();
    ASSERT_FALSE(meanwhile);
    EXPECT_TRUE(meanwhile.error().Is(lost)) << meanwhile.error().Text();
    opener.Hold(false);
    prober.join();
    ASSERT_TRUE(probe) << probe.error().Text();
    pool.Give(std::move(*probe));
    auto back = pool.Take();
    EXPECT_TRUE(back) << back.error().Text();
    pool.Give(std::move(*back));
    pool.Give(std::move(*second));
}

// Callers beyond the waiting limit are refused at once, so that the threads
// a server holds are bounded by its connections and their waiters.
TEST(Pool, CallersBeyondTheWaitingLimitAreRefusedAtOnce) {
    Opener opener;
    PoolLimits limits = Limits(1, 1, false);
    limits.waitTimeout = 30s;
    limits.maxWaiting = 1;
    Pool pool(Dialect::MySQL, limits, opener.Fn());
    auto held = pool.Take();
    ASSERT_TRUE(held);
    std::thread waiter([&] {
        auto e = pool.Take();
        EXPECT_TRUE(e) << e.error().Text();
        if (e) pool.Give(std::move(*e));
    });
    ASSERT_TRUE(Eventually([&] { return pool.WaitingCount() == 1; }));
    auto refused = pool.Take();
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Is(ErrPoolFull)) << refused.error().Text();
    pool.Give(std::move(*held));
    waiter.join();
}

TEST(Pool, CloseWaitsForAnOpenAheadAndClosesWhatItOpened) {
    Opener opener;
    Pool pool(Dialect::SQLite, Limits(3, 3, true), opener.Fn());
    auto first = pool.Take();
    ASSERT_TRUE(first);
    opener.Hold(true);
    ASSERT_TRUE(opener.WaitCalls(2));
    std::thread closer([&] { pool.Close(); });
    opener.Hold(false);
    closer.join();
    EXPECT_EQ(pool.IdleCount(), 0);
    EXPECT_EQ(pool.OpenCount(), 1);  // the one in use, closed when given back
    pool.Give(std::move(*first));
    EXPECT_EQ(pool.OpenCount(), 0);
    EXPECT_TRUE(pool.Take().error().Is(ErrClosed));
}

}  // namespace
}  // namespace tellam::platform::sql
