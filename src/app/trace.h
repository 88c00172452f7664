#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace tellam::app {

// What the container did, in order: components built or absent from this
// build, start-up calls, stop steps. Tests compare it with the expected
// order; the start-up log names the absent parts from it. Each entry keeps
// the time it was made at, so that a run with `--trace-startup` can tell
// where its start went.
class Trace {
public:
    using Clock = std::chrono::steady_clock;

    Trace() : begun_(Clock::now()) {}

    void Add(std::string entry);
    std::vector<std::string> Entries() const;
    // From now on every entry is also written to standard error as
    // "tellam trace <milliseconds since the trace began> <entry>".
    void Echo();

private:
    const Clock::time_point begun_;
    mutable std::mutex mu_;
    bool echo_ = false;
    std::vector<std::string> entries_;
};

}  // namespace tellam::app
