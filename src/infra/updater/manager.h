#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include <nlohmann/json.hpp>

#include "base/clock.h"
#include "base/error.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "infra/updater/engine.h"
#include "infra/updater/state.h"
#include "infra/updater/store.h"

// The update manager: when the feed is checked, what the pages are told,
// which versions are announced, the download in the background and the
// restart into the new version after the pre-install backup.
namespace tellam::infra::updater {

inline const Error ErrNoFeed = Error::New("未配置更新源（updater.url）");
inline const Error ErrNotReady = Error::New("更新包尚未就绪");

// Turns a newly found stable version into a message of the message centre;
// true when a message was stored (a version already told gives false).
class UpdateNotifier {
public:
    virtual ~UpdateNotifier() = default;
    [[nodiscard]] virtual Result<bool> NotifyUpdateAvailable(const std::string& version, const std::string& notes) = 0;
};

// The backup taken before the restart; a failure stops the restart.
using PreInstallBackup = std::function<Status()>;

// Sends one application event to every window.
using EmitFn = std::function<void(const std::string& name, const nlohmann::json& payload)>;

// What the binding needs of the program around the manager.
struct Binding {
    EmitFn emit;
    // Quits the program as the operator's quit does (the relaunch follows the
    // stop steps).
    std::function<void()> quit;
    // Builds the engine for a feed; empty: the feed engine.
    std::function<std::unique_ptr<Engine>(const std::string& feedURL)> engine;
};

struct Timing {
    std::chrono::system_clock::duration firstDelay = std::chrono::seconds(60);
    std::chrono::system_clock::duration interval = std::chrono::hours(6);
    std::chrono::milliseconds checkTimeout = std::chrono::seconds(30);
    std::chrono::system_clock::duration firstCheckMinGap = std::chrono::minutes(10);
    std::chrono::milliseconds emitThrottle{150};
};

class Manager : public std::enable_shared_from_this<Manager> {
public:
    // `clock` must outlive the manager; `storePath` empty: nothing persisted.
    Manager(std::shared_ptr<config::Config> cfg, std::shared_ptr<logger::Logger> log, const base::Clock& clock,
            std::filesystem::path storePath, Timing timing = {});
    ~Manager();

    void SetUpdateNotifier(std::shared_ptr<UpdateNotifier> notifier);
    void SetPreInstallBackup(PreInstallBackup hook);
    // Reads `updater.url` and `updater.autoCheck` once, builds the engine and
    // starts the schedule.
    [[nodiscard]] Status Bind(Binding binding);

    State GetState() const;
    [[nodiscard]] Result<std::optional<Release>> CheckManual();
    void CheckAuto();
    [[nodiscard]] Result<bool> Download();
    [[nodiscard]] Status Restart();
    void ConsumeUpdateNotice();
    // The settings screen's switch: starts or stops the schedule.
    void ApplySchedule(bool on);

    // For tests: the instant the schedule waits for (nullopt while it is not
    // waiting), reading the clock again after a move, the download's end.
    std::optional<base::Clock::TimePoint> ScheduleTarget() const;
    void ClockMoved();
    bool WaitDownloadEnded(std::chrono::milliseconds patience);
    Store& GetStore() { return *store_; }
    // Ends the schedule and a download under way, waits for both, and lets go
    // of the emitter and the notifier: after it the manager reaches nothing
    // outside itself. Registered as a stop step; nothing restarts the tasks.
    void Stop();

private:
    [[nodiscard]] Result<std::optional<Release>> doCheck(bool manual);
    void onProgress(const EngineProgress& p);
    void emit();
    void emitEvent(const std::string& name, const nlohmann::json& payload);
    void runSchedule(std::stop_token stop);
    bool waitUntil(std::stop_token stop, base::Clock::TimePoint target);
    void notifyUpdateAvailable(const std::shared_ptr<UpdateNotifier>& notifier, const std::string& version,
                               const std::string& notes);
    State stateLocked() const;

    const std::shared_ptr<config::Config> cfg_;
    const std::shared_ptr<logger::Logger> log_;
    const base::Clock& clock_;
    const Timing timing_;
    std::shared_ptr<Store> store_;
    // Requested by Stop; also the engine's, so that a check or download under
    // way ends with it.
    std::stop_source life_;

    EmitFn emit_;
    std::shared_ptr<Engine> engine_;
    bool enabled_ = false;

    std::mutex checkMu_;
    mutable std::mutex mu_;
    UpdatePhase phase_;
    std::optional<Release> release_;
    ProgressInfo progress_;
    std::string errMsg_;
    base::Clock::TimePoint checkedAt_{};
    bool prompt_ = false;
    bool announce_ = false;
    std::shared_ptr<UpdateNotifier> notifier_;
    PreInstallBackup preInstallBackup_;
    UpdatePhase lastEmitPhase_;
    int64_t lastPercent_ = -1;
    std::chrono::steady_clock::time_point lastEmitAt_{};
    bool downloading_ = false;
    std::condition_variable downloadCv_;

    std::mutex schedMu_;
    std::optional<std::stop_source> schedCancel_;
    // The schedule task's wait, for ClockMoved and the tests.
    mutable std::mutex waitMu_;
    std::condition_variable_any waitCv_;
    std::optional<base::Clock::TimePoint> target_;
    int tasks_ = 0;
    uint64_t moves_ = 0;
};

// The manager's "updater.json": in the data folder, or none without a
// configuration folder.
std::filesystem::path DefaultStorePath();

std::shared_ptr<Manager> NewManager(std::shared_ptr<config::Config> cfg, std::shared_ptr<logger::Logger> log,
                                    const base::Clock& clock, Timing timing = {});

}  // namespace tellam::infra::updater
