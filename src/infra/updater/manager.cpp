/*
 * Moves updating through one phase value: a check ends in available, up to date or error, Download
 * leads through downloading to ready, and Restart hands the ready package to the engine. Manual
 * and scheduled checks meet in doCheck under checkMu_, while mu_ guards the state that emit()
 * copies and sends to the pages. The emitter, the notifier and the backup hook run with mu_
 * released. The schedule and the download are background tasks that register themselves, so that
 * Stop can wait for both. Bind has to come first, since it makes the engine and enables the rest.
 */
#include "infra/updater/manager.h"

#include <algorithm>

#include "base/text.h"
#include "infra/config/keys.h"
#include "infra/crashlog/crashlog.h"
#include "infra/sysinfo/paths.h"
#include "infra/updater/fetch.h"
#include "infra/updater/version.h"
#include "tellam/build_info.h"

namespace tellam::infra::updater {

namespace {

// The schedule reads the clock at least this often, so that a clock that
// jumps (a laptop waking up) is noticed.
constexpr std::chrono::seconds kClockCheck{30};

// Rounds to the nearest minute for the log: 6 min 29 s gives 6, 6 min 30 s gives 7.
int64_t Minutes(std::chrono::system_clock::duration d) {
    return std::chrono::duration_cast<std::chrono::minutes>(d + std::chrono::seconds(30)).count();
}

// An unknown total gives 0 instead of a division by zero. The division truncates, so 999 of 1000
// is 99.
int64_t PercentOf(int64_t written, int64_t total) { return total > 0 ? written * 100 / total : 0; }

}  // namespace

std::filesystem::path DefaultStorePath() {
    auto config = sysinfo::ConfigDir();
    if (config.empty()) return {};
    return config / "tellam" / "updater.json";
}

// A null logger becomes a discarding one, so the methods log without checking. store_ takes the
// member log_, not the moved-from parameter, which relies on log_ being declared before store_.
Manager::Manager(std::shared_ptr<config::Config> cfg, std::shared_ptr<logger::Logger> log, const base::Clock& clock,
                 std::filesystem::path storePath, Timing timing)
    : cfg_(std::move(cfg)),
      log_(log ? std::move(log) : logger::NewDiscard()),
      clock_(clock),
      timing_(timing),
      store_(std::make_shared<Store>(log_, std::move(storePath))) {}

// Both tasks hold a shared_ptr to the manager, so a running schedule keeps it alive until it is
// stopped; letting go of the last outside pointer does not end it.
Manager::~Manager() { Stop(); }

std::shared_ptr<Manager> NewManager(std::shared_ptr<config::Config> cfg, std::shared_ptr<logger::Logger> log,
                                    const base::Clock& clock, Timing timing) {
    return std::make_shared<Manager>(std::move(cfg), std::move(log), clock, DefaultStorePath(), timing);
}

void Manager::SetUpdateNotifier(std::shared_ptr<UpdateNotifier> notifier) {
    // Null leaves the present notifier in place; only Stop clears it.
    if (!notifier) return;
    std::lock_guard lock(mu_);
    notifier_ = std::move(notifier);
}

void Manager::SetPreInstallBackup(PreInstallBackup hook) {
    if (!hook) return;
    std::lock_guard lock(mu_);
    preInstallBackup_ = std::move(hook);
}

Status Manager::Bind(Binding binding) {
    {
        std::lock_guard lock(mu_);
        emit_ = std::move(binding.emit);
    }
    // Trimmed, so a value of spaces counts as unset. That is a success with phase "disabled", not
    // an error.
    std::string url = base::TrimSpace(cfg_->Get(config::keys::UpdaterURL));
    if (url.empty()) {
        {
            std::lock_guard lock(mu_);
            phase_ = UpdatePhase(UpdatePhase::kDisabled);
        }
        log_->Info("updater disabled: updater.url is unset");
        return Ok();
    }
    if (binding.engine) {
        engine_ = binding.engine(url);
    } else {
        if (auto st = CheckFeedURL(url); !st) return Fail(Error::Wrap("updater: build provider", st.error()));
        FeedEngineOptions o;
        o.feedURL = url;
        o.version = build::kVersion;
        o.install = CurrentInstallation();
        o.stagingDir = DefaultStagingDir();
        o.quit = std::move(binding.quit);
        // Shares the stop request with the engine, so that Stop can also end a transfer under way.
        o.stop = life_.get_token();
        RemovePreviousFiles(o.install.program.parent_path());
        engine_ = std::make_shared<FeedEngine>(std::move(o));
    }
    // Only an injected builder can give null. enabled_ is still false here, so after a failed Bind
    // the other calls refuse.
    if (!engine_) return Fail("updater: init: 没有可用的更新引擎");
    {
        std::lock_guard lock(mu_);
        enabled_ = true;
        // Restores the last check of an earlier run, which lets the first scheduled check keep its
        // distance across a restart. The zero time point stands for "never".
        if (auto last = store_->LastCheck(); last != base::Clock::TimePoint{}) checkedAt_ = last;
    }
    log_->Info("updater enabled", {{"url", url}, {"version", build::kVersion}, {"notifiedVersion", store_->NotifiedVersion()}});
    // Has to follow enabled_ = true, as ApplySchedule starts nothing while updating is disabled.
    ApplySchedule(cfg_->Get(config::keys::UpdaterAutoCheck));
    return Ok();
}

// The caller holds mu_. An empty message and a zero time become absent fields, so the pages never
// see placeholder values.
State Manager::stateLocked() const {
    State s;
    s.Enabled = enabled_;
    s.CurrentVersion = build::kVersion;
    s.Phase = phase_;
    s.Release = release_;
    s.Progress = progress_;
    if (!errMsg_.empty()) s.Error = errMsg_;
    if (checkedAt_ != base::Clock::TimePoint{}) s.CheckedAt = checkedAt_;
    s.Prompt = prompt_;
    s.Announce = announce_;
    return s;
}

State Manager::GetState() const {
    std::lock_guard lock(mu_);
    return stateLocked();
}

void Manager::emit() {
    State s;
    EmitFn send;
    {
        std::lock_guard lock(mu_);
        s = stateLocked();
        auto now = std::chrono::steady_clock::now();
        // Drops a repeat of the same percent within emitThrottle. With 150 ms and 50 % sent at 0
        // ms, another 50 % at 100 ms is dropped, one at 150 ms goes out, and 51 % goes out at
        // once. A change of phase always passes, since both the last and the new phase must be
        // downloading.
        bool same = s.Phase == UpdatePhase::kDownloading && lastEmitPhase_ == UpdatePhase::kDownloading &&
                    s.Progress.Percent == lastPercent_ && now - lastEmitAt_ < timing_.emitThrottle;
        if (same) return;
        lastEmitPhase_ = s.Phase;
        lastPercent_ = s.Progress.Percent;
        lastEmitAt_ = now;
        send = emit_;
    }
    // Sent without mu_, which is not recursive: an emitter that calls GetState would otherwise
    // deadlock.
    if (send) send("updater-state-changed", validator::Encode(s));
}

void Manager::emitEvent(const std::string& name, const nlohmann::json& payload) {
    EmitFn send;
    {
        std::lock_guard lock(mu_);
        send = emit_;
    }
    if (send) send(name, payload);
}

Result<std::optional<Release>> Manager::CheckManual() {
    if (!enabled_) return Fail(ErrNoFeed);
    // Waits for a check under way and then makes its own, unlike CheckAuto, which gives up when
    // another check holds the lock.
    std::lock_guard check(checkMu_);
    return doCheck(true);
}

void Manager::CheckAuto() {
    if (!enabled_) return;
    std::unique_lock check(checkMu_, std::try_to_lock);
    if (!check.owns_lock()) return;
    Ignore(doCheck(false), "自动检查的失败已记入日志");
}

// The caller holds checkMu_. A manual check reports its failure in the state and to the caller; an
// automatic one puts the former phase back and only logs.
Result<std::optional<Release>> Manager::doCheck(bool manual) {
    UpdatePhase before;
    {
        std::lock_guard lock(mu_);
        // A package being fetched or already staged stays the current one: the feed is not asked
        // and the known release is returned.
        if (phase_ == UpdatePhase::kDownloading || phase_ == UpdatePhase::kReady) return release_;
        before = phase_;
        // Download does not accept this phase, so none can start before the answer is in.
        phase_ = UpdatePhase(UpdatePhase::kChecking);
        errMsg_.clear();
    }
    emit();
    auto found = engine_->Check(timing_.checkTimeout);
    const auto now = clock_.Now();
    // Recorded for failures too, so a feed that is down also counts for the minimum gap after a
    // restart.
    store_->SetLastCheck(now);
    if (!found) {
        {
            std::lock_guard lock(mu_);
            checkedAt_ = now;
            if (manual) {
                phase_ = UpdatePhase(UpdatePhase::kError);
                errMsg_ = found.error().Text();
            } else {
                phase_ = before;
            }
        }
        log_->Warn("检查更新失败", {{"manual", manual}, {"error", found.error()}});
        emit();
        if (manual) return Fail(found.error());
        return std::optional<Release>();
    }
    Release r;
    // An empty optional is a successful answer without a newer version; `r` then stays
    // unavailable.
    if (*found) {
        r.Available = true;
        const EngineRelease& e = **found;
        if (!e.version.empty()) r.Version = e.version;
        if (!e.name.empty()) r.Name = e.name;
        if (!e.notes.empty()) r.Notes = e.notes;
        r.PublishedAt = e.publishedAt;
    }
    std::shared_ptr<UpdateNotifier> notify;
    std::string version = r.Version.value_or("");
    std::string notes = r.Notes.value_or("");
    std::optional<Release> kept;
    {
        std::lock_guard lock(mu_);
        checkedAt_ = now;
        if (!r.Available) {
            phase_ = UpdatePhase(UpdatePhase::kUpToDate);
            release_.reset();
            prompt_ = announce_ = false;
        } else if (manual) {
            phase_ = UpdatePhase(UpdatePhase::kAvailable);
            release_ = r;
            prompt_ = true;
            // The manual path records nothing as notified, so a later automatic check can still
            // announce this version.
            announce_ = false;
        } else if (ShouldAutoPrompt(version)) {
            // Compared before SetNotified stores the version. A later check that finds the same
            // one prompts again but does not announce it.
            announce_ = version != store_->NotifiedVersion();
            phase_ = UpdatePhase(UpdatePhase::kAvailable);
            release_ = r;
            prompt_ = true;
            log_->Info("自动检查发现新版本", {{"version", version}, {"announce", announce_}});
            if (announce_) store_->SetNotified(version);
            // Handed over even for a version announced before; the notifier itself recognises
            // repeats and answers false.
            notify = notifier_;
        } else {
            log_->Info("自动检查：跳过不自动提示的版本", {{"version", version}});
            phase_ = UpdatePhase(UpdatePhase::kUpToDate);
            // Also withdraws an offer that a manual check made earlier.
            release_.reset();
            prompt_ = announce_ = false;
        }
        // Copied under the lock, because a Download or another call may change the state once it
        // is released.
        kept = release_;
    }
    emit();
    if (notify && !version.empty()) notifyUpdateAvailable(notify, version, notes);
    return kept;
}

void Manager::notifyUpdateAvailable(const std::shared_ptr<UpdateNotifier>& notifier, const std::string& version,
                                    const std::string& notes) {
    crashlog::Guard(log_, "updater-notify", [&] {
        auto created = notifier->NotifyUpdateAvailable(version, notes);
        if (!created) {
            log_->Warn("写入新版本站内消息失败", {{"version", version}, {"error", created.error()}});
            return;
        }
        // The pages hear of it only when a message was really stored, not for a repeat.
        if (*created) emitEvent("notification-changed", true);
    });
}

// Starts the download and returns at once; success or failure shows later in the state. True also
// means that one was already running.
Result<bool> Manager::Download() {
    if (!enabled_) return Fail(ErrNoFeed);
    std::string version;
    {
        std::lock_guard lock(mu_);
        // Stop requests the stop under the same mu_. Either this sees the request, or Stop sees
        // downloading_ set below and waits, so no download slips past it.
        if (life_.stop_requested()) return Fail(ErrFetchStopped);
        if (phase_ == UpdatePhase::kDownloading) return true;
        // The error phase is accepted as long as a release is known, which is what makes a retry
        // possible after a failed download.
        if (!((phase_ == UpdatePhase::kAvailable || phase_ == UpdatePhase::kError) && release_ &&
              release_->Available)) {
            return Fail(ErrNothingToDownload);
        }
        phase_ = UpdatePhase(UpdatePhase::kDownloading);
        progress_ = {};
        errMsg_.clear();
        prompt_ = false;
        downloading_ = true;
        version = release_->Version.value_or("");
    }
    emit();
    crashlog::Go(log_, "updater-download", [self = shared_from_this(), version] {
        // Clears the flag in a destructor, so it happens on every way out. As the first local it
        // goes last, after the final emit, so whoever waits on downloading_ also waits for that
        // event.
        struct Ended {
            Manager& m;
            ~Ended() {
                {
                    std::lock_guard lock(m.mu_);
                    m.downloading_ = false;
                }
                m.downloadCv_.notify_all();
            }
        } ended{*self};
        Status st = self->engine_->DownloadAndStage([&](const EngineProgress& p) { self->onProgress(p); });
        {
            std::lock_guard lock(self->mu_);
            if (!st) {
                self->phase_ = UpdatePhase(UpdatePhase::kError);
                self->errMsg_ = st.error().Text();
            } else {
                self->phase_ = UpdatePhase(UpdatePhase::kReady);
                // Set by hand, since the last progress report may have lacked a total and shown 0.
                self->progress_.Percent = 100;
                self->announce_ = true;
            }
        }
        self->emit();
        if (!st) {
            self->log_->Warn("下载更新失败", {{"error", st.error()}});
        } else {
            self->log_->Info("更新包已下载并就绪，等待用户重启安装", {{"version", version}});
        }
    });
    return true;
}

void Manager::onProgress(const EngineProgress& p) {
    {
        std::lock_guard lock(mu_);
        // A report that arrives outside the downloading phase must not overwrite the finished
        // state.
        if (phase_ != UpdatePhase::kDownloading) return;
        progress_.Written = p.written;
        progress_.Total = p.total;
        progress_.Percent = PercentOf(p.written, p.total);
        progress_.Rate = static_cast<int64_t>(p.rate);
    }
    emit();
}

bool Manager::WaitDownloadEnded(std::chrono::milliseconds patience) {
    std::unique_lock lock(mu_);
    // True at once when no download runs, false when the patience runs out first.
    return downloadCv_.wait_for(lock, patience, [this] { return !downloading_; });
}

Status Manager::Restart() {
    PreInstallBackup hook;
    std::string version;
    {
        std::lock_guard lock(mu_);
        if (phase_ != UpdatePhase::kReady) return Fail(ErrNotReady);
        hook = preInstallBackup_;
        version = release_ ? release_->Version.value_or("") : "";
    }
    if (hook) {
        // The phase stays ready, so the user can try again once the cause of the failed backup is
        // gone.
        if (auto st = hook(); !st) return Fail(Error::Wrap("升级前备份失败，已中止重启", st.error()));
    }
    log_->Info("升级重启：进程即将退出，由助手替换二进制并重启到新版本", {{"version", version}});
    Status st = engine_->Restart();
    if (st) return Ok();
    {
        std::lock_guard lock(mu_);
        // The release is kept, so Download accepts this error phase and can fetch the package
        // anew.
        phase_ = UpdatePhase(UpdatePhase::kError);
        errMsg_ = "更新包已失效或无法替换，请重新下载：" + st.error().Text();
    }
    emit();
    return st;
}

void Manager::ConsumeUpdateNotice() {
    bool was = false;
    {
        std::lock_guard lock(mu_);
        // Read and cleared under one lock: if two windows consume the notice, only one event
        // follows.
        was = announce_;
        announce_ = false;
    }
    if (was) emit();
}

// schedMu_ puts starts and stops in order, and a set schedCancel_ means the schedule is on, so
// repeating the same setting does nothing.
void Manager::ApplySchedule(bool on) {
    std::lock_guard sched(schedMu_);
    if (!on) {
        if (!schedCancel_) return;
        schedCancel_->request_stop();
        schedCancel_.reset();
        waitCv_.notify_all();
        log_->Info("自动检查更新已停止");
        return;
    }
    if (schedCancel_ || life_.stop_requested()) return;
    if (!enabled_) {
        log_->Info("自动检查更新未启用：未配置更新源");
        return;
    }
    // A stop request cannot be taken back, so each start gets a new source.
    schedCancel_.emplace();
    {
        std::lock_guard wait(waitMu_);
        // Counted before the task is launched; otherwise a Stop right after this could find zero
        // and return too early. It is a count because a stopped task may still be ending when the
        // next starts.
        ++tasks_;
    }
    crashlog::Go(log_, "updater-schedule", [self = shared_from_this(), stop = schedCancel_->get_token()] {
        struct Ended {
            Manager& m;
            ~Ended() {
                {
                    std::lock_guard wait(m.waitMu_);
                    --m.tasks_;
                    m.target_.reset();
                }
                m.waitCv_.notify_all();
            }
        } ended{*self};
        self->runSchedule(stop);
    });
    log_->Info("自动检查更新已启动", {{"firstDelay", std::chrono::duration_cast<std::chrono::seconds>(timing_.firstDelay).count()},
                                {"interval", std::chrono::duration_cast<std::chrono::seconds>(timing_.interval).count()}});
}

// Returns true when the clock reaches `target` and false on a stop, which wakes the wait at once
// through the token.
bool Manager::waitUntil(std::stop_token stop, base::Clock::TimePoint target) {
    std::unique_lock wait(waitMu_);
    target_ = target;
    waitCv_.notify_all();
    while (!stop.stop_requested()) {
        auto now = clock_.Now();
        if (now >= target) break;
        auto left = std::min<std::chrono::system_clock::duration>(target - now, kClockCheck);
        // Read while waitMu_ is held, which the wait gives up only once it is waiting. A
        // ClockMoved in between therefore cannot be missed.
        const uint64_t seen = moves_;
        waitCv_.wait_for(wait, stop, left, [&] { return moves_ != seen; });
    }
    target_.reset();
    return !stop.stop_requested();
}

// Works in two stages: the first check is put off until it is far enough from the last one, then
// ticks follow at the interval.
void Manager::runSchedule(std::stop_token stop) {
    auto target = clock_.Now() + timing_.firstDelay;
    while (true) {
        if (!waitUntil(stop, target)) return;
        base::Clock::TimePoint checked;
        {
            std::lock_guard lock(mu_);
            checked = checkedAt_;
        }
        auto now = clock_.Now();
        // Without an earlier check the gap counts as met. checkedAt_ is read anew each round, so a
        // manual check during the wait pushes the first automatic one back.
        auto since = checked == base::Clock::TimePoint{} ? timing_.firstCheckMinGap : now - checked;
        if (since < timing_.firstCheckMinGap) {
            // With the default times and a check 3 min before the start, the 60 s delay ends at 4
            // min. The missing 6 min are waited for, and the check comes 7 min after the start.
            auto retry = timing_.firstCheckMinGap - since;
            log_->Info("自动检查更新：距上次检查过近，推迟启动检查", {{"sinceLast", Minutes(since)}, {"retryIn", Minutes(retry)}});
            target = now + retry;
            continue;
        }
        break;
    }
    CheckAuto();
    // Ticks keep their own pace: a manual check in between does not move them.
    auto next = clock_.Now() + timing_.interval;
    while (waitUntil(stop, next)) {
        CheckAuto();
        next += timing_.interval;
        // Missed ticks are dropped, not made up. After a 20-hour sleep one check runs and the next
        // is due a full interval from now.
        if (auto now = clock_.Now(); next <= now) next = now + timing_.interval;
    }
}

std::optional<base::Clock::TimePoint> Manager::ScheduleTarget() const {
    std::lock_guard wait(waitMu_);
    return target_;
}

void Manager::ClockMoved() {
    {
        std::lock_guard wait(waitMu_);
        // A counter, so that the waiter can compare it with the value it saw and ignore spurious
        // wake-ups.
        ++moves_;
    }
    waitCv_.notify_all();
}

void Manager::Stop() {
    {
        std::lock_guard sched(schedMu_);
        std::lock_guard lock(mu_);
        // Requested under schedMu_ and mu_, the locks under which ApplySchedule and Download test
        // it, so neither can start a task afterwards.
        life_.request_stop();
        if (schedCancel_) schedCancel_->request_stop();
        schedCancel_.reset();
    }
    // No time limit: a task let go of here would go on using what its owner
    // is about to destroy. Both end promptly: the schedule's wait wakes at
    // once and the engine's transfers end with the stop.
    {
        std::unique_lock wait(waitMu_);
        waitCv_.notify_all();
        waitCv_.wait(wait, [this] { return tasks_ == 0; });
    }
    std::unique_lock lock(mu_);
    downloadCv_.wait(lock, [this] { return !downloading_; });
    // Cleared only after both tasks have ended, so a download's last event still goes out. Later
    // calls find no emitter and send nothing.
    emit_ = nullptr;
    notifier_.reset();
}

}  // namespace tellam::infra::updater
