#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tellam::testing {

// The device end of a test printer: listens on 127.0.0.1:port (the port the
// test queue's socket:// device names) and keeps what each connection
// delivered, one entry per job. Listening starts in the constructor, before
// anything is printed.
class PrintSink {
public:
    explicit PrintSink(int port);
    ~PrintSink();
    PrintSink(const PrintSink&) = delete;
    PrintSink& operator=(const PrintSink&) = delete;

    bool Listening() const { return fd_ >= 0; }
    // The next job delivered after the ones already taken; none after `timeout`.
    std::optional<std::string> NextJob(std::chrono::milliseconds timeout);

private:
    void Run();

    int fd_ = -1;
    int stop_pipe_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::string> jobs_;
    std::size_t taken_ = 0;
};

// The port of the sink of scripts/with-cups, 0 when the tests run without it.
int CupsSinkPort();

}  // namespace tellam::testing
