/*
 * Starts a program with posix_spawn and then watches it from a single loop: wait briefly on the
 * pipes, drain them, ask whether the leader has ended, and step up from SIGTERM to SIGKILL once
 * the context is done. The loop ends when the leader has exited and both pipes are finished or the
 * pipe grace is over. Only then is the child reaped and its status turned into the outcome. The
 * two streams write straight into the strings of that outcome, so it must stay in place while they
 * are in use.
 */
#include "platform/process/runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/fs/unique_fd.h"

extern char** environ;

namespace tellam::platform::process {
namespace {

using Clock = std::chrono::steady_clock;
using fs::UniqueFd;

// One captured stream: kept up to the cap, the rest read and dropped so the
// program never blocks on a full pipe.
struct Stream {
    UniqueFd fd;
    std::string* text = nullptr;
    bool open = true;

    // Reads until the pipe is empty for now or has ended. The descriptor must be non-blocking, or
    // the read after the last available byte would hang the whole loop.
    void Drain(std::size_t cap) {
        std::array<char, 16384> buf{};
        while (open) {
            const ssize_t n = ::read(fd.Get(), buf.data(), buf.size());
            if (n > 0) {
                // With a cap of 1048576 and 1040000 bytes kept, a read of 16384 adds only 8576;
                // later reads add nothing but still empty the pipe.
                if (text->size() < cap) text->append(buf.data(), std::min(static_cast<std::size_t>(n), cap - text->size()));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                open = false;
                fd.Reset();
            }
            return;
        }
    }
};

}  // namespace

RunOutcome Run(const base::Context& ctx, const std::filesystem::path& program, const std::vector<std::string>& args,
               const RunLimits& limits) {
    const auto start = Clock::now();
    RunOutcome out;
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return {{}, Error::FromErrno("启动程序失败", errno)};
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        // Saved first, because the closes below may overwrite errno.
        const int e = errno;
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return {{}, Error::FromErrno("启动程序失败", e)};
    }
    Stream streams[2] = {{UniqueFd(outPipe[0]), &out.Result.Stdout}, {UniqueFd(errPipe[0]), &out.Result.Stderr}};
    UniqueFd outWrite(outPipe[1]);
    UniqueFd errWrite(errPipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errWrite.Get(), STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Group 0 makes the child the leader of a new group whose id is its own pid, which is what the
    // kill calls on `-pid` rely on.
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none;
    sigemptyset(&none);
    // Blocked and ignored signals are inherited across a spawn, so the mask is emptied and these
    // four go back to their defaults; otherwise the child could start out deaf to SIGTERM.
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGTERM, SIGINT, SIGPIPE, SIGCHLD}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> argvText;
    argvText.push_back(program.string());
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer into the strings of `argvText`, which must not change or go before
    // posix_spawn returns.
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // While this process holds a write end, the reads never see end of file, even after the child
    // is gone.
    outWrite.Reset();
    errWrite.Reset();
    // posix_spawn returns the error number itself, so `rc` is used here and not errno.
    if (rc != 0) {
        out.Result.Duration = Clock::now() - start;
        out.Failure = Error::FromErrno("启动程序失败", rc);
        return out;
    }
    for (auto& s : streams) ::fcntl(s.fd.Get(), F_SETFL, O_NONBLOCK);

    bool exited = false;
    bool termSent = false;
    bool killSent = false;
    Clock::time_point killAt{};
    Clock::time_point giveUpAt{};
    for (;;) {
        std::array<pollfd, 2> pfds{};
        nfds_t n = 0;
        for (auto& s : streams) {
            if (s.open) pfds[n++] = pollfd{s.fd.Get(), POLLIN, 0};
        }
        // The 50 ms limit also bounds how late an exit or the end of the context is noticed, as
        // neither of them wakes the poll.
        if (n > 0) {
            ::poll(pfds.data(), n, 50);
        } else {
            ::usleep(20'000);
        }
        for (auto& s : streams) s.Drain(limits.outputCap);
        if (!exited) {
            // The leader is left unreaped (a zombie) until the end, so its id,
            // and the group's, cannot go to another process while we signal.
            siginfo_t info{};
            // With WNOHANG the call also returns 0 when nothing has ended; the zeroed `si_pid`
            // tells the two cases apart.
            if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
                exited = true;
                giveUpAt = Clock::now() + limits.pipeGrace;
            }
        }
        // Also checked after the leader has exited, so helpers left in the group still get the
        // signal while the streams are waited for.
        if (!termSent && ctx.Done()) {
            ::kill(-pid, SIGTERM);
            termSent = true;
            killAt = Clock::now() + limits.killGrace;
        }
        if (termSent && !killSent && Clock::now() >= killAt) {
            ::kill(-pid, SIGKILL);
            killSent = true;
        }
        const bool streamsDone = !streams[0].open && !streams[1].open;
        if (exited && (streamsDone || Clock::now() >= giveUpAt)) break;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    out.Result.Duration = Clock::now() - start;
    if (WIFEXITED(status)) {
        out.Result.ExitCode = WEXITSTATUS(status);
    } else {
        out.Result.ExitCode = -1;
        out.Failure = Error::New("程序被信号 " + std::to_string(WTERMSIG(status)) + " 终止");
    }
    return out;
}

}  // namespace tellam::platform::process
