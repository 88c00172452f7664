#include "platform/shell/headless/signal_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "base/signal_stack.h"

namespace tellam::platform::shell::headless {

namespace {

std::atomic<int> gWriteFd{-1};
struct sigaction gOldTerm {};
struct sigaction gOldInt {};

void OnSignal(int sig) {
    int saved = errno;
    int fd = gWriteFd.load();
    if (fd >= 0) {
        char b = static_cast<char>(sig);
        [[maybe_unused]] auto w = ::write(fd, &b, 1);
    }
    errno = saved;
}

}  // namespace

Result<bool> SignalPipe::Start(std::function<void()> on_signal) {
    if (active_) return true;
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) return Fail(Error::FromErrno("创建信号管道失败", errno));
    int expected = -1;
    if (!gWriteFd.compare_exchange_strong(expected, fds_[1])) {
        ::close(fds_[0]);
        ::close(fds_[1]);
        fds_[0] = fds_[1] = -1;
        return false;
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, &gOldTerm);
    ::sigaction(SIGINT, &sa, &gOldInt);
    active_ = true;
    int rfd = fds_[0];
    watcher_ = std::thread([rfd, on_signal = std::move(on_signal)] {
        base::UseSignalStack();
        for (;;) {
            pollfd p{rfd, POLLIN, 0};
            if (::poll(&p, 1, -1) < 0 && errno == EINTR) continue;
            char b = 0;
            ssize_t r = ::read(rfd, &b, 1);
            if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            // A zero byte from Stop, or the write end closed, ends the watcher.
            if (r <= 0 || b == 0) return;
            on_signal();
        }
    });
    return true;
}

void SignalPipe::Stop() {
    if (!active_) return;
    ::sigaction(SIGTERM, &gOldTerm, nullptr);
    ::sigaction(SIGINT, &gOldInt, nullptr);
    gWriteFd.store(-1);
    char zero = 0;
    [[maybe_unused]] auto w = ::write(fds_[1], &zero, 1);
    if (watcher_.joinable()) watcher_.join();
    ::close(fds_[0]);
    ::close(fds_[1]);
    fds_[0] = fds_[1] = -1;
    active_ = false;
}

}  // namespace tellam::platform::shell::headless
