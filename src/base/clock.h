#pragma once

#include <atomic>
#include <chrono>

namespace tellam::base {

// Where "now" comes from. Expiry, billing by the minute, commission and
// reports all turn on the current instant and on local midnight; a component
// that reads the time takes a Clock so that tests decide what "now" is.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint Now() const = 0;
};

// The computer's clock. One instance for the whole process that is never
// destroyed, so components may keep a reference to it.
const Clock& SystemClock();

// A clock that stands still until a test moves it. Reads from many threads
// may race with the thread that moves it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(TimePoint start = TimePoint{}) : ticks_(start.time_since_epoch().count()) {}

    TimePoint Now() const override { return TimePoint(TimePoint::duration(ticks_.load())); }
    void Set(TimePoint t) { ticks_.store(t.time_since_epoch().count()); }
    void Advance(TimePoint::duration by) { ticks_.fetch_add(by.count()); }

private:
    std::atomic<TimePoint::rep> ticks_;
};

}  // namespace tellam::base
