#include "pagewell/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <thread>

extern char** environ;

namespace tellam::pagewell {

constexpr std::size_t kOutputCap = 64 * 1024;

namespace {

// Whether a process other than a zombie still belongs to `group`. A zombie
// has ended; whether it is reaped is up to whoever adopted it.
bool GroupHasLiveMember(pid_t group) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const auto name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!std::getline(stat, text)) continue;
        // After the command's closing parenthesis: state, parent, group.
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long parent = 0;
        long pgrp = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %ld %ld", &state, &parent, &pgrp) != 3) continue;
        if (pgrp == group && state != 'Z') return true;
    }
    return false;
}

// SIGKILL is acted on when the killed process next runs, which on a busy
// machine can be a while after kill() returned; the run is not over, and
// its folders not free, until every member has ended.
void AwaitGroupEnd(pid_t group) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::kill(-group, 0) != 0 && errno == ESRCH) return;
        if (!GroupHasLiveMember(group)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

void RunState::SignalGroup(int sig) {
    std::lock_guard lock(mu_);
    if (group_ > 0) ::kill(-group_, sig);
}

void RunState::KillGroup() {
    std::lock_guard lock(mu_);
    if (group_ <= 0) return;
    ::kill(-group_, SIGKILL);
    // The leader stays unreaped until the main flow's EndGroup, which takes
    // this lock, so the group's id cannot name another process meanwhile.
    AwaitGroupEnd(group_);
}

bool RunState::GroupGone() {
    std::lock_guard lock(mu_);
    return group_ <= 0 || (::kill(-group_, 0) != 0 && errno == ESRCH);
}

void RunState::RemoveFolders() {
    // Under the lock, so that a watchdog or signal that ends the process
    // right after its own call cannot cut short a removal the main flow
    // has begun.
    std::lock_guard lock(mu_);
    for (const auto& d : folders_) {
        std::error_code ec;
        std::filesystem::remove_all(d, ec);
    }
    folders_.clear();
}

void RunState::AddFolder(const std::filesystem::path& dir) {
    std::lock_guard lock(mu_);
    folders_.push_back(dir);
}

void RunState::ForgetFolder(const std::filesystem::path& dir) {
    std::lock_guard lock(mu_);
    std::erase(folders_, dir);
}


// The steps of one run that touch the state's process group.
struct ChildRun {
    static void Register(RunState& s, pid_t pid) {
        std::lock_guard lock(s.mu_);
        s.group_ = pid;
    }
    // Called once the leader has ended but before it is reaped, so that its
    // id, and with it the group's, cannot have gone to another process yet.
    static int EndGroup(RunState& s, pid_t pid) {
        std::lock_guard lock(s.mu_);
        ::kill(-pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // The group's id stays ours while any member lives, so it cannot
        // name another process during this wait.
        AwaitGroupEnd(pid);
        s.group_ = 0;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        return -1;
    }
};

ChildOutcome RunChild(const std::vector<std::string>& argv, RunState& state) {
    ChildOutcome out;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        out.startError = std::string("pipe: ") + std::strerror(errno);
        return out;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        out.startError = argv[0] + ": " + std::strerror(rc);
        return out;
    }
    out.started = true;
    ChildRun::Register(state, pid);

    // The office program's helpers may keep the pipe open after the leader
    // ended; the leader's end, not the pipe's, ends the run.
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    char buf[4096];
    const auto drain = [&] {
        for (;;) {
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n > 0) {
                if (out.output.size() < kOutputCap)
                    out.output.append(buf, std::min<std::size_t>(static_cast<std::size_t>(n), kOutputCap - out.output.size()));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            return n == 0;  // end of the pipe
        }
    };
    bool pipeOpen = true;
    for (;;) {
        if (pipeOpen) {
            pollfd p{fds[0], POLLIN, 0};
            ::poll(&p, 1, 100);
            if (drain()) pipeOpen = false;
        } else {
            ::usleep(50'000);
        }
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) break;
    }
    if (pipeOpen) drain();
    ::close(fds[0]);
    out.exitCode = ChildRun::EndGroup(state, pid);
    return out;
}

}  // namespace tellam::pagewell
