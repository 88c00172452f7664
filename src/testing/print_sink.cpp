/*
 * A loopback TCP listener that stores the bytes of each connection as one job. The constructor
 * binds and listens before it starts the thread, so clients can connect as soon as Listening() is
 * true. Run() serves one connection at a time and appends to jobs_ under mu_, where NextJob()
 * waits on cv_. The destructor wakes the thread through stop_pipe_ and joins it.
 */
#include "testing/print_sink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace tellam::testing {

PrintSink::PrintSink(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0 ||
        ::pipe2(stop_pipe_, O_CLOEXEC) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    thread_ = std::thread([this] { Run(); });
}

PrintSink::~PrintSink() {
    if (thread_.joinable()) {
        char c = 'x';
        (void)!::write(stop_pipe_[1], &c, 1);
        thread_.join();
    }
    // The descriptors are closed after the join, because Run() polls them until it returns.
    for (int fd : {fd_, stop_pipe_[0], stop_pipe_[1]})
        if (fd >= 0) ::close(fd);
}

void PrintSink::Run() {
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents != 0) return;
        int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        std::string job;
        char buf[4096];
        for (;;) {
            pollfd p[2] = {{c, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) continue;
            // A stop in the middle of a connection drops the bytes received so far; they never
            // become a job.
            if (p[1].revents != 0) {
                ::close(c);
                return;
            }
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0) break;
            job.append(buf, static_cast<std::size_t>(n));
        }
        ::close(c);
        std::lock_guard lock(mu_);
        jobs_.push_back(std::move(job));
        cv_.notify_all();
    }
}

std::optional<std::string> PrintSink::NextJob(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mu_);
    if (!cv_.wait_for(lock, timeout, [&] { return jobs_.size() > taken_; })) return std::nullopt;
    // Taken jobs stay in the vector and only the index moves: with taken_ at 1, this returns the
    // second job and leaves 2.
    return jobs_[taken_++];
}

int CupsSinkPort() {
    const char* p = std::getenv("TELLAM_TEST_CUPS_SINK_PORT");
    return p != nullptr ? std::atoi(p) : 0;
}

}  // namespace tellam::testing
