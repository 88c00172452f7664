/*
 * Drives the real background task of Manager with scripted scanners and a clock that moves only
 * when a test advances it. A test registers its scanners, calls Bind, and waits until the expected
 * number of passes is reached and the task is idle; only then does it read scan counts, log
 * records or announcements. After advancing the clock it must call ClockMoved, because the task
 * sleeps in real time and does not notice the change at once.
 */
#include "infra/reminder/reminder_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "platform/shell/testdata/test_support.h"
#include "testing/log_records.h"
#include "testing/temp_dir.h"

namespace tellam::infra::reminder {
namespace {

using platform::shell::testing::WaitFor;
using namespace std::chrono_literals;

// A scanner whose answer the test sets; with `hold` on, each scan waits
// inside until the test lets it go, so the test can act during a pass.
class FakeScanner final : public Scanner {
public:
    explicit FakeScanner(std::string name, int64_t created = 0) : name_(std::move(name)), created_(created) {}

    bool Enabled() const override { return enabled.load(); }
    std::string Name() const override { return name_; }
    // Runs on the reminder task's thread while the test calls the other methods from its own. The
    // scan is counted before any failure or throw, so scans() includes those that crashed.
    ScanResult Scan(std::stop_token) override {
        std::unique_lock lock(mu_);
        ++scans_;
        inside_ = true;
        cv_.notify_all();
        // The wait gives up mu_, which lets Release and scans() in while the scan is held. With
        // hold_ off it returns at once.
        cv_.wait(lock, [this] { return !hold_; });
        inside_ = false;
        if (throws) throw std::runtime_error("扫描崩溃");
        // A failing scan still reports its created count, as a scanner does that stored some
        // messages before it broke off.
        ScanResult r{created_, {}};
        if (fails) r.Failure = Error::New("数据库不可用");
        return r;
    }

    int scans() const {
        std::lock_guard lock(mu_);
        return scans_;
    }
    void Hold() {
        std::lock_guard lock(mu_);
        hold_ = true;
    }
    void Release() {
        {
            std::lock_guard lock(mu_);
            hold_ = false;
        }
        cv_.notify_all();
    }
    // Dependable only with Hold in force: otherwise a scan can enter and leave before this thread
    // looks, and inside_ is false again. The time limit turns a scan that never starts into a
    // failed assertion instead of a hang.
    bool WaitInside() {
        std::unique_lock lock(mu_);
        return cv_.wait_for(lock, 20s, [this] { return inside_; });
    }

    // Atomic because the test sets these switches while the task's thread reads them without
    // taking mu_.
    std::atomic<bool> enabled{true};
    std::atomic<bool> throws{false};
    std::atomic<bool> fails{false};

private:
    const std::string name_;
    const int64_t created_;
    mutable std::mutex mu_;
    std::condition_variable cv_;
    int scans_ = 0;
    bool hold_ = false;
    bool inside_ = false;
};

class ReminderManagerTest : public ::testing::Test {
protected:
    std::shared_ptr<Manager> make() {
        // Bind calls shared_from_this, so the manager has to be owned by a shared_ptr. The
        // callback captures the fixture and runs on the task's thread.
        manager_ = std::make_shared<Manager>(log_, clock_, [this] { ++announced_; });
        return manager_;
    }
    void TearDown() override {
        // The running task holds its own reference to the manager, so dropping manager_ would not
        // end it. It has to be stopped before clock_ and announced_ are destroyed.
        if (manager_) manager_->Stop();
    }
    // The task waits with nothing due after `passes` passes: no further pass
    // can come without a wake, a tick or a moved clock.
    bool settled(int64_t passes) {
        // A pass is counted before the task goes back to waiting, so the count alone could match
        // with a wake still pending. Equality is deliberate: one pass too many makes the wait run
        // out.
        return WaitFor([&] { return manager_->Passes() == passes && manager_->Idle(); });
    }

    testing::ScopedDataDir data_;  // the crash log's records stay in a temporary folder
    std::shared_ptr<logger::MemorySink> sink_ = std::make_shared<logger::MemorySink>();
    std::shared_ptr<logger::Logger> log_ = std::make_shared<logger::Logger>(sink_);
    base::FakeClock clock_{base::Clock::TimePoint(std::chrono::hours(500000))};
    std::atomic<int> announced_{0};
    std::shared_ptr<Manager> manager_;
};

TEST_F(ReminderManagerTest, ANameIsRegisteredOnceAndTheFirstScannerKeepsIt) {
    auto m = make();
    auto first = std::make_shared<FakeScanner>("times_card_expiring", 1);
    auto second = std::make_shared<FakeScanner>("times_card_expiring", 1);
    EXPECT_FALSE(m->Register(nullptr));
    EXPECT_TRUE(m->Register(first));
    EXPECT_FALSE(m->Register(second));
    auto warnings = testing::Warnings(*sink_);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0]["msg"], "提醒扫描器重复注册，已忽略");
    EXPECT_EQ(warnings[0]["scanner"], "times_card_expiring");

    m->Bind();
    ASSERT_TRUE(settled(1));
    EXPECT_EQ(first->scans(), 1);
    // The refused scanner never runs, so the pass used the one registered first.
    EXPECT_EQ(second->scans(), 0);
}

TEST_F(ReminderManagerTest, AStartWithoutScannersWarnsAndALaterScannerJoinsTheNextPass) {
    auto m = make();
    m->Bind();
    m->Bind();  // started once
    ASSERT_TRUE(settled(1));
    EXPECT_EQ(testing::Warnings(*sink_).at(0)["msg"], "没有注册任何提醒扫描器，后台提醒不会生成消息");

    auto late = std::make_shared<FakeScanner>("late");
    ASSERT_TRUE(m->Register(late));
    // Nobody advances the clock here, so without this request the next pass would never fall due.
    m->ScanNow();
    ASSERT_TRUE(settled(2));
    EXPECT_EQ(late->scans(), 1);
}

// One scanner's failure or crash never stops the others; only what the
// successful ones created counts, and it is announced once per pass.
TEST_F(ReminderManagerTest, APassCountsTheSuccessfulScannersAndAnnouncesOnce) {
    auto m = make();
    // Only 3 of the offered messages count: the failing scanner's 2 are left out of the total, the
    // crashing one throws before returning its 5, and the disabled one is never asked for its 7.
    auto failing = std::make_shared<FakeScanner>("failing", 2);
    failing->fails = true;
    auto crashing = std::make_shared<FakeScanner>("boom", 5);
    crashing->throws = true;
    auto off = std::make_shared<FakeScanner>("off", 7);
    off->enabled = false;
    auto good = std::make_shared<FakeScanner>("good", 3);
    for (const auto& s : {failing, crashing, off, good}) ASSERT_TRUE(m->Register(s));

    m->Bind();
    ASSERT_TRUE(settled(1));
    EXPECT_EQ(off->scans(), 0);
    EXPECT_EQ(good->scans(), 1);
    EXPECT_EQ(announced_.load(), 1);

    auto errors = testing::Errors(*sink_);
    // Scanners run one after another in order of registration, so the failure is logged before the
    // crash.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0]["msg"], "提醒扫描失败");
    EXPECT_EQ(errors[0]["scanner"], "failing");
    EXPECT_EQ(errors[0]["error"], "数据库不可用");
    EXPECT_EQ(errors[0]["created"], 2);
    EXPECT_EQ(errors[1]["msg"], "panic 已拦截，应用继续运行");
    EXPECT_EQ(errors[1]["task"], "提醒扫描:boom");
    bool counted = false;
    for (const auto& r : sink_->Records())
        if (r["msg"] == "提醒消息已生成") counted = r["count"] == 3;
    EXPECT_TRUE(counted);

    // A pass that creates nothing says nothing.
    good->enabled = false;
    failing->enabled = false;
    crashing->enabled = false;
    m->ScanNow();
    // A pass in which no scanner runs is still counted, so passes reach 2 while announcements stay
    // at 1.
    ASSERT_TRUE(settled(2));
    EXPECT_EQ(announced_.load(), 1);
}

TEST_F(ReminderManagerTest, WakesDuringAPassMergeIntoOneMorePass) {
    auto m = make();
    auto s = std::make_shared<FakeScanner>("slow");
    ASSERT_TRUE(m->Register(s));
    s->Hold();
    m->Bind();
    // Both requests must arrive while the first scan is held. If the task were free, it could take
    // up the first before the second came and run three passes in all.
    ASSERT_TRUE(s->WaitInside());
    m->ScanNow();
    m->ScanNow();
    s->Release();
    ASSERT_TRUE(settled(2));
    EXPECT_EQ(s->scans(), 2);
}

TEST_F(ReminderManagerTest, RunsHourlyByItsClockAndDropsTicksItMissed) {
    auto m = make();
    auto s = std::make_shared<FakeScanner>("hourly");
    ASSERT_TRUE(m->Register(s));
    m->Bind();
    ASSERT_TRUE(settled(1));

    struct Step {
        std::chrono::minutes advance;
        int64_t passes;  // in all, after the clock moved
        const char* what;
    };
    // The first tick is due at 1:00. The second step reaches it and moves the next to 2:00. At
    // 6:30 the ticks from 2:00 to 6:00 are overdue: (6:30 - 2:00) / 1h gives 4, so the due time
    // moves on by 5 hours to 7:00 after a single pass. The last step lands exactly there.
    for (const Step& st : std::vector<Step>{{59min, 1, "the hour is not up"},
                                            {1min, 2, "the hour is up"},
                                            {5h + 30min, 3, "five ticks missed give one pass"},
                                            {30min, 4, "the ticks keep their hour"}}) {
        clock_.Advance(st.advance);
        m->ClockMoved();
        // Idle compares the clock with the due time itself, so a tick that has just fallen due
        // makes it false even before the task wakes. An old idle state cannot satisfy this wait.
        ASSERT_TRUE(settled(st.passes)) << st.what;
    }
    EXPECT_EQ(s->scans(), 4);
}

TEST_F(ReminderManagerTest, StopEndsTheTaskAfterThePassInProgress) {
    auto m = make();
    auto s = std::make_shared<FakeScanner>("s");
    ASSERT_TRUE(m->Register(s));
    m->Bind();
    ASSERT_TRUE(settled(1));
    m->Stop();
    // The ending task clears its waiting flag, so settled can no longer succeed and the pass count
    // is read directly below.
    EXPECT_FALSE(m->Idle());
    m->ScanNow();
    clock_.Advance(2h);
    m->ClockMoved();
    EXPECT_EQ(m->Passes(), 1);
    EXPECT_EQ(s->scans(), 1);

    // A manager stopped before it started never starts.
    auto never = make();
    // Stop leaves behind a stop source that has already been triggered; Bind finds it set and
    // returns before creating a task.
    never->Stop();
    never->Bind();
    EXPECT_EQ(never->Passes(), 0);
}

}  // namespace
}  // namespace tellam::infra::reminder
