/*
 * Tests the version rules, the saved update state and the manager, the latter with a fake engine,
 * a recording notifier and a clock set by the test, so no feed is contacted. Bound prepares the
 * state file and the settings, binds a manager and collects its events; a test then sets the
 * engine's answers and reads state, events and counters. Schedule tests step the clock with
 * MoveTo, where a new target proves that the check in between is over. Download tests close the
 * engine's gate, look at the running phase and open it with Finish.
 */
#include "infra/updater/manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

#include "infra/config/keys.h"
#include "infra/updater/fetch.h"
#include "infra/updater/version.h"
#include "platform/fs/atomic_file.h"
#include "testing/temp_config.h"
#include "testing/temp_dir.h"

namespace tellam::infra::updater {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

TEST(UpdateVersion, OnlyPlainEvenVersionsAreAnnouncedAutomatically) {
    struct Case {
        const char* version;
        bool stable;
    };
    // The last number decides: 36, 0 and 10 are even and pass, 35 fails. A leading "v", outer
    // spaces, a leading zero and a build suffix are tolerated, while a pre-release, an empty
    // suffix or a number of parts other than three is refused.
    for (Case c : {Case{"1.5.36", true}, Case{"v1.5.36", true}, Case{" V1.5.36 ", true}, Case{"2.0.0", true},
                   Case{"1.05.10", true}, Case{"1.5.36+build.7", true}, Case{"1.5.35", false},
                   Case{"1.5.36-beta", false}, Case{"1.5.36+", false}, Case{"1.5", false}, Case{"1.5.3.4", false},
                   Case{"1..6", false}, Case{"", false}}) {
        EXPECT_EQ(ShouldAutoPrompt(c.version), c.stable) << c.version;
    }
}

TEST(UpdateVersion, FeedVersionsFollowSemanticVersionPrecedence) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Numbers compare as numbers, so 1.5.100 is above 1.5.99 and alpha.2 below alpha.10, where a
    // comparison of text would say the opposite. A pre-release ranks below its release, a numeric
    // identifier below a word, and build data does not count.
    for (Case c : {Case{"1.5.37", "1.5.36", 1}, Case{"1.5.100", "1.5.99", 1}, Case{"1.5.36", "1.5.36", 0},
                   Case{"1.5.36-rc.1", "1.5.36", -1}, Case{"1.5.36-alpha", "1.5.36-alpha.1", -1},
                   Case{"1.5.36-alpha.2", "1.5.36-alpha.10", -1}, Case{"1.5.36-1", "1.5.36-alpha", -1},
                   Case{"1.5.36+build.9", "1.5.36", 0}, Case{"2.0.0", "10.0.0", -1}}) {
        auto got = CompareSemver(c.a, c.b);
        ASSERT_TRUE(got) << c.a << " " << c.b;
        // Reduced to -1, 0 or 1, since only the sign of the result matters.
        EXPECT_EQ(*got < 0 ? -1 : (*got > 0 ? 1 : 0), c.order) << c.a << " vs " << c.b;
    }
    // This parser is stricter than the prompt rule above: a leading zero as in "01.5.36" is an
    // error here.
    for (const char* bad : {"1.5", "01.5.36", "1.5.x", "", "1.5.36-"}) EXPECT_FALSE(CompareSemver(bad, "1.0.0")) << bad;
}

// An engine whose answers the test sets.
class FakeEngine final : public Engine {
public:
    Result<std::optional<EngineRelease>> Check(std::chrono::milliseconds) override {
        std::lock_guard lock(mu);
        ++checks;
        // The error wins over `release`, so a test can make the feed fail and leave the earlier
        // answer set.
        if (checkError) return Fail(*checkError);
        return release;
    }
    Status DownloadAndStage(const ProgressFn& progress) override {
        std::unique_lock lock(mu);
        ++downloads;
        // Holds the download until Finish opens the gate, which lets a test look at the
        // downloading phase for as long as it needs.
        cv.wait(lock, [this] { return releaseDownload; });
        auto p = progressSteps;
        // Released because `progress` runs manager code and the test's emitter, and so that the
        // test can take the lock to read counters meanwhile.
        lock.unlock();
        for (const EngineProgress& step : p) {
            progress(step);
            std::this_thread::sleep_for(progressGap);
        }
        lock.lock();
        if (downloadError) return Fail(*downloadError);
        return Ok();
    }
    Status Restart() override {
        std::lock_guard lock(mu);
        ++restarts;
        return Ok();
    }
    // The gate stays open afterwards; a test that wants to hold another download has to set
    // releaseDownload to false again.
    void Finish() {
        {
            std::lock_guard lock(mu);
            releaseDownload = true;
        }
        cv.notify_all();
    }

    std::mutex mu;
    std::condition_variable cv;
    std::optional<EngineRelease> release;
    std::optional<Error> checkError;
    std::optional<Error> downloadError;
    std::vector<EngineProgress> progressSteps;
    std::chrono::milliseconds progressGap{0};
    // Open by default, so a test that does not care about the running phase need not call Finish.
    bool releaseDownload = true;
    int checks = 0, downloads = 0, restarts = 0;
};

class RecordingNotifier final : public UpdateNotifier {
public:
    Result<bool> NotifyUpdateAvailable(const std::string& version, const std::string&) override {
        std::lock_guard lock(mu);
        offered.push_back(version);
        // insert reports true only for a version not seen before, which keeps the interface's rule
        // that a repeat gives false.
        return seen.insert(version).second;
    }
    std::mutex mu;
    std::vector<std::string> offered;
    std::set<std::string> seen;
};

class UpdateManagerTest : public ::testing::Test {
protected:
    UpdateManagerTest() : clock_(Clock::now()) {}

    // A bound manager over the fake engine; `lastCheck` is what "updater.json"
    // says of the previous run.
    std::shared_ptr<Manager> Bound(std::optional<Clock::time_point> lastCheck = std::nullopt, bool autoCheck = false,
                                   std::string url = "https://updates.example.test/tellam/stable.json") {
        // The file has to be there before Bind asks the store for the last check.
        if (lastCheck) {
            EXPECT_TRUE(platform::fs::WriteFileAtomic(store(), "{\"lastCheckAt\": \"" + base::FormatTimeText(*lastCheck) + "\"}",
                                                      platform::fs::FileMode::Private));
        }
        cfg_.cfg->Set(config::keys::UpdaterURL, url);
        cfg_.cfg->Set(config::keys::UpdaterAutoCheck, autoCheck);
        auto m = std::make_shared<Manager>(cfg_.cfg, nullptr, clock_, store());
        m->SetUpdateNotifier(notifier_);
        Binding b;
        // Runs on whichever thread emits, hence the lock. It captures the fixture by plain
        // pointer, so the tests that start a schedule call Stop before they end.
        b.emit = [this](const std::string& name, const nlohmann::json& payload) {
            std::lock_guard lock(mu_);
            events_.push_back({name, payload});
        };
        // The binding wants an engine it can own, while the test must keep its hold on the fake;
        // the forwarder is given away and shares the fake.
        b.engine = [this](const std::string&) { return std::unique_ptr<Engine>(new ForwardEngine(engine_)); };
        EXPECT_TRUE(m->Bind(std::move(b)));
        return m;
    }

    std::filesystem::path store() const { return dir_.path() / "updater.json"; }

    int StateEvents() {
        std::lock_guard lock(mu_);
        return static_cast<int>(std::count_if(events_.begin(), events_.end(),
                                              [](const auto& e) { return e.first == "updater-state-changed"; }));
    }
    int NotificationEvents() {
        std::lock_guard lock(mu_);
        return static_cast<int>(std::count_if(events_.begin(), events_.end(),
                                              [](const auto& e) { return e.first == "notification-changed"; }));
    }

    // Waits until the schedule waits for an instant, and returns it.
    Clock::time_point Target(const Manager& m) {
        // 2000 rounds of 5 ms give the schedule's thread at least 10 s before the test fails.
        for (int i = 0; i < 2000; ++i) {
            if (auto t = m.ScheduleTarget()) return *t;
            std::this_thread::sleep_for(5ms);
        }
        ADD_FAILURE() << "the schedule never waited";
        return {};
    }
    // Moves the clock to `t` and waits until the schedule has moved on to
    // another target.
    Clock::time_point MoveTo(Manager& m, Clock::time_point t) {
        auto before = m.ScheduleTarget();
        clock_.Set(t);
        // Without this the schedule would notice the new time only at its next regular look at the
        // clock, up to 30 s of real time later.
        m.ClockMoved();
        for (int i = 0; i < 2000; ++i) {
            auto now = m.ScheduleTarget();
            // No target means the schedule is busy, for example with a check, and an unchanged one
            // that it has not woken yet; both mean polling on.
            if (now && now != before) return *now;
            std::this_thread::sleep_for(5ms);
        }
        ADD_FAILURE() << "the schedule did not move on";
        return {};
    }
    // Locked, because the schedule's thread counts checks too.
    int Checks() {
        std::lock_guard lock(engine_->mu);
        return engine_->checks;
    }

    struct ForwardEngine final : Engine {
        explicit ForwardEngine(std::shared_ptr<FakeEngine> e) : e_(std::move(e)) {}
        Result<std::optional<EngineRelease>> Check(std::chrono::milliseconds t) override { return e_->Check(t); }
        Status DownloadAndStage(const ProgressFn& p) override { return e_->DownloadAndStage(p); }
        Status Restart() override { return e_->Restart(); }
        std::shared_ptr<FakeEngine> e_;
    };

    testing::TempDir dir_;
    testing::TempConfig cfg_;
    base::FakeClock clock_;
    std::shared_ptr<FakeEngine> engine_ = std::make_shared<FakeEngine>();
    std::shared_ptr<RecordingNotifier> notifier_ = std::make_shared<RecordingNotifier>();
    std::mutex mu_;
    std::vector<std::pair<std::string, nlohmann::json>> events_;
};

TEST_F(UpdateManagerTest, TheFirstAutomaticCheckKeepsItsDistanceFromTheLastOne) {
    struct Case {
        std::string what;
        std::optional<std::chrono::minutes> lastCheckAgo;
        std::chrono::seconds firstCheckAfter;
    };
    // At the first target, 60 s after the start, the last check is 4 min old in the first case.
    // That is 6 min short of the 10 min gap, hence 7 min in all. In the second case it is 21 min
    // old and the check runs at once.
    for (const Case& c : {Case{"three minutes after a check", 3min, 7min}, Case{"twenty minutes after", 20min, 60s},
                          Case{"no updater.json", std::nullopt, 60s}}) {
        // The cases share one fixture, so the file and the count of the case before are cleared.
        std::filesystem::remove(store());
        engine_->checks = 0;
        const auto start = Clock::now();
        clock_.Set(start);
        std::optional<Clock::time_point> last;
        if (c.lastCheckAgo) last = start - *c.lastCheckAgo;
        auto m = Bound(last, true);
        EXPECT_EQ(Target(*m), start + 60s) << c.what;
        if (c.firstCheckAfter > 60s) {
            // The target moves without a check, which shows that the first one was put off and not
            // made.
            EXPECT_EQ(MoveTo(*m, start + 60s), start + c.firstCheckAfter) << c.what;
            EXPECT_EQ(Checks(), 0) << c.what;
        }
        // The check done, the schedule waits for its first tick.
        EXPECT_EQ(MoveTo(*m, start + c.firstCheckAfter), start + c.firstCheckAfter + 6h) << c.what;
        EXPECT_EQ(Checks(), 1) << c.what;
        // The second tick is counted from the first tick's due time, so the targets stay exactly 6
        // h apart.
        EXPECT_EQ(MoveTo(*m, start + c.firstCheckAfter + 6h), start + c.firstCheckAfter + 12h) << c.what;
        EXPECT_EQ(Checks(), 2) << c.what;
        m->ApplySchedule(false);
        // Waits for the task to end, so it cannot add a check to the next case's count.
        m->Stop();
    }
}

TEST_F(UpdateManagerTest, AutomaticChecksAnnounceStableVersionsOnceAndManualChecksOfferAny) {
    // Automatic checking is off, so the only checks are those the test calls itself.
    auto m = Bound();
    engine_->release = EngineRelease{"1.5.37", "", "", std::nullopt};
    m->CheckAuto();
    EXPECT_EQ(m->GetState().Phase, UpdatePhase::kUpToDate) << "an odd version is not announced";
    EXPECT_FALSE(m->GetState().Release);
    EXPECT_TRUE(notifier_->offered.empty());

    // The odd version that the automatic check passed over is offered when asked for by hand, but
    // neither announced nor given to the notifier.
    auto manual = m->CheckManual();
    ASSERT_TRUE(manual && manual->has_value());
    EXPECT_EQ(m->GetState().Phase, UpdatePhase::kAvailable);
    EXPECT_TRUE(m->GetState().Prompt);
    EXPECT_FALSE(m->GetState().Announce);
    EXPECT_TRUE(notifier_->offered.empty());

    engine_->release = EngineRelease{"1.5.38", "禾岚", "说明", std::nullopt};
    m->CheckAuto();
    State s = m->GetState();
    EXPECT_TRUE(s.Prompt);
    EXPECT_TRUE(s.Announce);
    m->ConsumeUpdateNotice();
    EXPECT_FALSE(m->GetState().Announce);
    // By now 1.5.38 is stored as notified, so the same answer prompts again without an
    // announcement.
    m->CheckAuto();
    EXPECT_TRUE(m->GetState().Prompt);
    EXPECT_FALSE(m->GetState().Announce) << "the version was announced already";
    // The manager passes the version on both times; the second answer is false, so only one event
    // reaches the pages.
    EXPECT_EQ(notifier_->offered, (std::vector<std::string>{"1.5.38", "1.5.38"}));
    EXPECT_EQ(NotificationEvents(), 1);
    // Makes the store write its pending changes, so that the file can be compared.
    m->GetStore().Flush();
    EXPECT_NE(platform::fs::ReadFile(store()).value_or("").find("\"notifiedVersion\": \"1.5.38\""), std::string::npos);
}

TEST_F(UpdateManagerTest, AFailedAutomaticCheckLeavesTheOfferAndAFailedManualOneShowsItsError) {
    auto m = Bound();
    engine_->release = EngineRelease{"1.5.38", "", "", std::nullopt};
    ASSERT_TRUE(m->CheckManual());
    engine_->checkError = Error::New("连接更新源失败");
    // The failure puts back the phase from before the check, so the offer found by hand survives
    // and no error shows.
    m->CheckAuto();
    State s = m->GetState();
    EXPECT_EQ(s.Phase, UpdatePhase::kAvailable);
    ASSERT_TRUE(s.Release);
    EXPECT_EQ(s.Release->Version, "1.5.38");
    EXPECT_FALSE(s.Error);
    EXPECT_TRUE(s.CheckedAt);

    auto manual = m->CheckManual();
    ASSERT_FALSE(manual);
    EXPECT_EQ(m->GetState().Phase, UpdatePhase::kError);
    EXPECT_EQ(m->GetState().Error, "连接更新源失败");
}

TEST_F(UpdateManagerTest, ADownloadRunsOnceAndARestartWaitsForTheBackup) {
    auto m = Bound();
    // No check has run yet, so there is no release and the phase is not ready either; both calls
    // must refuse.
    auto nothing = m->Download();
    ASSERT_FALSE(nothing);
    EXPECT_TRUE(nothing.error().Is(ErrNothingToDownload));
    EXPECT_TRUE(m->Restart().error().Is(ErrNotReady));

    engine_->release = EngineRelease{"1.5.38", "", "", std::nullopt};
    ASSERT_TRUE(m->CheckManual());
    // The closed gate keeps the download running; otherwise it could finish before the phase is
    // looked at.
    engine_->releaseDownload = false;
    ASSERT_TRUE(m->Download());
    EXPECT_EQ(m->GetState().Phase, UpdatePhase::kDownloading);
    EXPECT_FALSE(m->GetState().Prompt);
    EXPECT_TRUE(m->Download().value()) << "a second download reports the running one";
    const int checksBefore = Checks();
    // Answered from the known release, without asking the engine.
    auto during = m->CheckManual();
    ASSERT_TRUE(during && during->has_value());
    EXPECT_EQ(Checks(), checksBefore) << "no check while downloading";
    engine_->Finish();
    ASSERT_TRUE(m->WaitDownloadEnded(10s));
    EXPECT_EQ(engine_->downloads, 1);
    State ready = m->GetState();
    EXPECT_EQ(ready.Phase, UpdatePhase::kReady);
    // The fake sends no progress here, so the 100 comes from the manager's own completion step.
    EXPECT_EQ(ready.Progress.Percent, 100);
    EXPECT_TRUE(ready.Announce);

    int backups = 0;
    m->SetPreInstallBackup([&backups]() -> Status {
        ++backups;
        return Fail("磁盘已满");
    });
    // A failing backup must leave the engine untouched and the phase ready, which is what allows
    // the second attempt below.
    Status refused = m->Restart();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().Text(), "升级前备份失败，已中止重启: 磁盘已满");
    EXPECT_EQ(m->GetState().Phase, UpdatePhase::kReady);
    EXPECT_EQ(engine_->restarts, 0);

    m->SetPreInstallBackup([&backups]() -> Status {
        ++backups;
        return Ok();
    });
    ASSERT_TRUE(m->Restart());
    // The hook ran for both attempts, the engine only for the one whose backup succeeded.
    EXPECT_EQ(backups, 2);
    EXPECT_EQ(engine_->restarts, 1);
}

// The stop step: once it returns, no task of the manager is running and
// nothing reaches the program around it, whatever is asked of it later.
TEST_F(UpdateManagerTest, StopEndsTheScheduleAndTheDownloadAndLeavesTheProgramAlone) {
    auto m = Bound(std::nullopt, true);
    // Returns once the schedule really waits, so the stop below has a live wait to end.
    Target(*m);
    engine_->release = EngineRelease{"1.5.38", "", "", std::nullopt};
    ASSERT_TRUE(m->CheckManual());
    engine_->releaseDownload = false;
    ASSERT_TRUE(m->Download());

    auto stopped = std::async(std::launch::async, [&m] { m->Stop(); });
    // The fake pays no heed to the stop token, so Stop can only return after Finish. A timeout
    // here shows that it is waiting.
    EXPECT_EQ(stopped.wait_for(50ms), std::future_status::timeout) << "the stop waits for the download";
    engine_->Finish();
    stopped.get();
    // With no patience at all this is true only if the download has already ended.
    EXPECT_TRUE(m->WaitDownloadEnded(0ms));
    EXPECT_FALSE(m->ScheduleTarget());

    const int told = StateEvents();
    m->ApplySchedule(true);
    EXPECT_FALSE(m->ScheduleTarget()) << "the schedule stays stopped";
    auto download = m->Download();
    ASSERT_FALSE(download);
    // The stop is tested before the phase, so the answer names the stop and not a missing release.
    EXPECT_TRUE(download.error().Is(ErrFetchStopped));
    Ignore(m->CheckManual(), "only what it tells matters here");
    // The finished download left its notice set, so this would send an event if the emitter were
    // still in place.
    m->ConsumeUpdateNotice();
    EXPECT_EQ(StateEvents(), told);
    m->Stop();  // a second stop returns at once
}

TEST_F(UpdateManagerTest, RepeatsOfOnePercentAreSentAtMostEvery150Milliseconds) {
    auto m = Bound();
    engine_->release = EngineRelease{"1.5.38", "", "", std::nullopt};
    ASSERT_TRUE(m->CheckManual());
    // Thirty events of the same percent, 10 ms apart, then a total of 0.
    for (int i = 0; i < 30; ++i) engine_->progressSteps.push_back({500, 1000, 100});
    // A total of 0 gives 0 %, which differs from the 50 % before it and so passes the throttle.
    engine_->progressSteps.push_back({600, 0, 100});
    // Closed so that `before` is read after the event that opens the download and ahead of all
    // progress events.
    engine_->releaseDownload = false;
    ASSERT_TRUE(m->Download());
    const int before = StateEvents();
    const auto started = std::chrono::steady_clock::now();
    engine_->progressGap = 10ms;
    engine_->Finish();
    ASSERT_TRUE(m->WaitDownloadEnded(10s));
    const auto took = std::chrono::steady_clock::now() - started;
    // The first 50 % event, at most one repeat per 150 ms, the 0 % event and
    // the "ready" event.
    const int allowed = 3 + static_cast<int>(took / 150ms);
    // If the run took 320 ms, two full windows of 150 ms fit in it and 3 + 2 = 5 events are
    // allowed.
    EXPECT_LE(StateEvents() - before, allowed);
    EXPECT_GE(StateEvents() - before, 3);
}

TEST_F(UpdateManagerTest, AFeedOfSpacesDisablesUpdating) {
    // Bound expects Bind to succeed even here: a feed that is not set is a valid configuration.
    auto m = Bound(std::nullopt, true, "   ");
    EXPECT_EQ(m->GetState().Phase, UpdatePhase::kDisabled);
    EXPECT_FALSE(m->GetState().Enabled);
    EXPECT_EQ(m->CheckManual().error().Text(), "未配置更新源（updater.url）");
    EXPECT_EQ(m->Download().error().Text(), "未配置更新源（updater.url）");
    // Switching the schedule on later does not help either, since enabled_ was never set.
    m->ApplySchedule(true);
    EXPECT_FALSE(m->ScheduleTarget());
}

TEST_F(UpdateManagerTest, ADamagedStateFileIsDroppedAndChangesAreWrittenTogether) {
    // One text is cut off, one holds a number where a version string belongs, and one is an array
    // instead of an object.
    for (const char* bad : {"{\"lastCheckAt\": \"2026-", "{\"notifiedVersion\": 5}", "[1]"}) {
        ASSERT_TRUE(platform::fs::WriteFileAtomic(store(), bad, platform::fs::FileMode::Private));
        auto s = std::make_shared<Store>(nullptr, store());
        // The zero time point means that no check is known, so a damaged file acts like a first
        // run.
        EXPECT_EQ(s->LastCheck(), Clock::time_point{}) << bad;
        EXPECT_FALSE(std::filesystem::exists(store())) << bad;
    }
    auto s = std::make_shared<Store>(nullptr, store());
    const auto at = base::ParseTimeTextStrict("2026-12-16T10:00:00+08:00").value();
    s->SetLastCheck(at);
    s->SetNotified("1.5.38");
    s->Flush();
    // A second store on the same path, so the values must come from the file and not from the
    // first one's memory.
    auto reread = std::make_shared<Store>(nullptr, store());
    EXPECT_EQ(reread->LastCheck(), at);
    EXPECT_EQ(reread->NotifiedVersion(), "1.5.38");
}

}  // namespace
}  // namespace tellam::infra::updater
