#include "infra/reminder/reminder_manager.h"

#include <algorithm>

#include "infra/crashlog/crashlog.h"

namespace tellam::infra::reminder {

namespace {

// The longest the task waits before reading the clock again: a system clock
// that jumps (a laptop waking from sleep) is noticed within this.
constexpr std::chrono::minutes kClockCheck{1};
// How long Stop waits for a pass in progress.
constexpr std::chrono::seconds kStopPatience{5};

}  // namespace

Manager::Manager(std::shared_ptr<logger::Logger> log, const base::Clock& clock, Announce announce,
                 std::chrono::system_clock::duration period)
    : log_(log ? std::move(log) : logger::NewDiscard()),
      clock_(clock),
      announce_(std::move(announce)),
      period_(period) {}

bool Manager::Register(std::shared_ptr<Scanner> scanner) {
    if (!scanner) return false;
    std::string name = scanner->Name();
    std::unique_lock lock(mu_);
    if (!names_.insert(name).second) {
        lock.unlock();
        log_->Warn("提醒扫描器重复注册，已忽略", {{"scanner", name}});
        return false;
    }
    scanners_.push_back({std::move(name), std::move(scanner)});
    return true;
}

void Manager::Bind() {
    std::lock_guard sched(schedMu_);
    if (cancel_) return;
    {
        std::shared_lock lock(mu_);
        if (scanners_.empty()) log_->Warn("没有注册任何提醒扫描器，后台提醒不会生成消息");
    }
    cancel_.emplace();
    {
        std::lock_guard state(stateMu_);
        running_ = true;
    }
    crashlog::Go(log_, std::string(kTaskName),
                 [self = shared_from_this(), stop = cancel_->get_token()] { self->Loop(stop); });
}

void Manager::ScanNow() {
    {
        std::lock_guard state(stateMu_);
        wake_ = true;
    }
    cv_.notify_all();
}

void Manager::Stop() {
    {
        std::lock_guard sched(schedMu_);
        if (!cancel_) {
            // Never started: make sure a later Bind does not start it either.
            cancel_.emplace();
            cancel_->request_stop();
            return;
        }
        cancel_->request_stop();
    }
    std::unique_lock state(stateMu_);
    cv_.wait_for(state, kStopPatience, [this] { return !running_; });
}

void Manager::ClockMoved() {
    { std::lock_guard state(stateMu_); }
    cv_.notify_all();
}

bool Manager::Idle() const {
    std::lock_guard state(stateMu_);
    return waiting_ && !wake_ && !DueLocked();
}

int64_t Manager::Passes() const {
    std::lock_guard state(stateMu_);
    return passes_;
}

bool Manager::DueLocked() const { return clock_.Now() >= due_; }

void Manager::Loop(std::stop_token stop) {
    struct Ended {
        Manager& m;
        ~Ended() {
            {
                std::lock_guard state(m.stateMu_);
                m.running_ = false;
                m.waiting_ = false;
            }
            m.cv_.notify_all();
        }
    } ended{*this};

    {
        std::lock_guard state(stateMu_);
        due_ = clock_.Now() + period_;
    }
    Pass(stop);

    std::unique_lock state(stateMu_);
    while (!stop.stop_requested()) {
        waiting_ = true;
        while (!stop.stop_requested() && !wake_ && !DueLocked()) {
            auto now = clock_.Now();
            // A clock set back by more than a period would otherwise hold the
            // next pass back by as much.
            if (due_ - now > period_) due_ = now + period_;
            auto wait = std::min<std::chrono::system_clock::duration>(due_ - now, kClockCheck);
            cv_.wait_for(state, stop, wait, [this] { return wake_ || DueLocked(); });
        }
        waiting_ = false;
        if (stop.stop_requested()) break;
        // One cause per pass, a request first: a tick that fell due meanwhile
        // runs its own pass afterwards. Ticks missed during a long pass are
        // dropped, not replayed.
        if (wake_) {
            wake_ = false;
        } else {
            auto now = clock_.Now();
            auto behind = (now - due_) / period_;
            due_ += period_ * (behind + 1);
        }
        state.unlock();
        Pass(stop);
        state.lock();
    }
}

void Manager::Pass(std::stop_token stop) {
    std::lock_guard scan(scanMu_);
    if (stop.stop_requested()) return;
    std::vector<Entry> scanners;
    {
        std::shared_lock lock(mu_);
        scanners = scanners_;
    }
    int64_t total = 0;
    for (const Entry& e : scanners) {
        ScanResult r;
        bool ran = false;
        // A scanner that throws counts as one that created nothing; the
        // others still run.
        crashlog::Guard(log_, "提醒扫描:" + e.name, [&] {
            if (!e.scanner->Enabled()) return;
            r = e.scanner->Scan(stop);
            ran = true;
        });
        if (!ran) continue;
        if (r.Failure) {
            log_->Error("提醒扫描失败", {{"scanner", e.name}, {"error", *r.Failure}, {"created", r.Created}});
            continue;
        }
        total += r.Created;
    }
    if (total > 0) {
        log_->Info("提醒消息已生成", {{"count", total}});
        if (announce_) announce_();
    }
    {
        std::lock_guard state(stateMu_);
        ++passes_;
    }
    cv_.notify_all();
}

std::shared_ptr<Manager> NewManager(std::shared_ptr<logger::Logger> log, const base::Clock& clock, Announce announce) {
    return std::make_shared<Manager>(std::move(log), clock, std::move(announce));
}

}  // namespace tellam::infra::reminder
