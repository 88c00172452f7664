#pragma once

#include <functional>
#include <thread>

#include "base/error.h"
#include "platform/fs/unique_fd.h"

namespace tellam::platform::shell::headless {

// Turns SIGTERM and SIGINT into a call on an ordinary thread: the signal
// handler only writes a byte to a pipe (the self-pipe trick), a watcher
// thread reads it and calls `on_signal`. The previous handlers come back on
// Stop. One pipe is active per process at a time; a second Start while one is
// active does nothing and reports false.
class SignalPipe {
public:
    ~SignalPipe() { Stop(); }
    [[nodiscard]] Result<bool> Start(std::function<void()> on_signal);
    void Stop();

private:
    bool active_ = false;
    fs::UniqueFd read_;
    fs::UniqueFd write_;
    std::thread watcher_;
};

}  // namespace tellam::platform::shell::headless
