/*
 * Start opens a non-blocking pipe, claims the process-wide write descriptor, installs the handler
 * for both signals and then launches the watcher, which waits in poll for a byte. Stop puts the
 * old handlers back first, then withdraws the descriptor, sends a zero byte, joins the watcher and
 * resets both ends. The descriptor is a global atomic because a signal handler receives no object
 * pointer.
 */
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
    // write may change errno while the interrupted code is about to read its own value, so the old
    // one is put back on exit.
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
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return Fail(Error::FromErrno("创建信号管道失败", errno));
    fs::UniqueFd read_end(fds[0]);
    fs::UniqueFd write_end(fds[1]);
    int expected = -1;
    // The swap succeeds only from -1, so a losing instance returns before it touches a handler or
    // a member.
    if (!gWriteFd.compare_exchange_strong(expected, write_end.Get())) return false;
    read_ = std::move(read_end);
    write_ = std::move(write_end);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, &gOldTerm);
    ::sigaction(SIGINT, &sa, &gOldInt);
    active_ = true;
    int rfd = read_.Get();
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
    [[maybe_unused]] auto w = ::write(write_.Get(), &zero, 1);
    // The watcher holds the plain descriptor number, so it must have ended before the pipe is
    // reset. Stop therefore has to run on a thread other than the one calling on_signal.
    if (watcher_.joinable()) watcher_.join();
    read_.Reset();
    write_.Reset();
    active_ = false;
}

}  // namespace tellam::platform::shell::headless
