#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "infra/logger/logger.h"

// Reminders: messages the program writes into the message centre by itself.
// One background task runs every registered scanner at start, then hourly,
// and at once when woken.
namespace tellam::infra::reminder {

// What one scan made: the messages it created, and the failure that ended it
// early (the messages created before it stay stored).
struct ScanResult {
    int64_t Created = 0;
    std::optional<Error> Failure;
};

// One kind of reminder. Scanners keep no state between passes: what was
// already reminded is known from the stored messages alone.
class Scanner {
public:
    virtual ~Scanner() = default;
    // Asked on every pass: whether the scanner takes part in it.
    virtual bool Enabled() const = 0;
    // Stable and unique; used for registration and in logs.
    virtual std::string Name() const = 0;
    // Called on the reminder task's thread only, one scanner at a time.
    virtual ScanResult Scan(std::stop_token stop) = 0;
};

// Tells every window that the message centre has new messages.
using Announce = std::function<void()>;

inline constexpr std::string_view kTaskName = "notification-reminder";
inline constexpr std::chrono::hours kPassPeriod{1};

// The one reminder task of the process and its scanners.
class Manager : public std::enable_shared_from_this<Manager> {
public:
    // `clock` times the hourly passes and must outlive the manager;
    // `announce` runs after a pass that created messages.
    Manager(std::shared_ptr<logger::Logger> log, const base::Clock& clock, Announce announce,
            std::chrono::system_clock::duration period = kPassPeriod);

    // Adds a scanner; false for an absent scanner or a name already taken
    // (the first keeps its place). A scanner added after Bind joins the next
    // pass.
    bool Register(std::shared_ptr<Scanner> scanner);
    // Starts the task once; later calls do nothing.
    void Bind();
    // Asks for a pass now without waiting; merged with a request already
    // pending.
    void ScanNow();
    // Ends the task at exit: no pass starts after it, and it waits a little
    // while for a running pass so that the database is not closed under it.
    void Stop();

    // For tests, and for a clock that jumped: the task reads the clock again
    // at once instead of at its next check.
    void ClockMoved();
    // True while the task waits with nothing due: no wake pending, the hour
    // not up. Tests use it to know that no further pass is coming.
    bool Idle() const;
    // Passes run so far.
    int64_t Passes() const;

private:
    struct Entry {
        std::string name;
        std::shared_ptr<Scanner> scanner;
    };

    void Loop(std::stop_token stop);
    void Pass(std::stop_token stop);
    bool DueLocked() const;

    const std::shared_ptr<logger::Logger> log_;
    const base::Clock& clock_;
    const Announce announce_;
    const std::chrono::system_clock::duration period_;

    mutable std::shared_mutex mu_;  // scanners_, names_
    std::vector<Entry> scanners_;
    std::set<std::string> names_;

    std::mutex scanMu_;   // held for a whole pass
    std::mutex schedMu_;  // held while starting the task
    std::optional<std::stop_source> cancel_;  // set once the task is started

    // The task's wait: the wake token (at most one), the next hourly pass,
    // and whether the task is waiting or has ended.
    mutable std::mutex stateMu_;
    std::condition_variable_any cv_;
    bool wake_ = false;
    base::Clock::TimePoint due_{};
    bool waiting_ = false;
    bool running_ = false;
    int64_t passes_ = 0;
};

std::shared_ptr<Manager> NewManager(std::shared_ptr<logger::Logger> log, const base::Clock& clock, Announce announce);

}  // namespace tellam::infra::reminder
