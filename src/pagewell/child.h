#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace tellam::pagewell {

// What a run of pagewell leaves on the machine while it works: the process
// group of the office program it started and its temporary folders. The
// watchdog and the signal handler end exactly these, and nothing else of the
// same name on the machine.
class RunState {
public:
    // Kills the current process group with `sig` (when there is one).
    void SignalGroup(int sig);
    // Kills the current process group and returns once none of its members
    // is left running (SIGKILL takes effect when a member next runs, which
    // on a busy machine can be well after kill() returned).
    void KillGroup();
    // Whether the process group is gone (or there never was one).
    bool GroupGone();
    // Removes every folder registered and forgets them.
    void RemoveFolders();

    void AddFolder(const std::filesystem::path& dir);
    void ForgetFolder(const std::filesystem::path& dir);

private:
    friend struct ChildRun;
    std::mutex mu_;
    pid_t group_ = 0;
    std::vector<std::filesystem::path> folders_;
};

struct ChildOutcome {
    bool started = false;
    int exitCode = -1;     // the exit status, or 128 + the signal that ended it
    std::string output;    // standard output and error together, the first 64 KiB
    std::string startError;
};

// Runs `argv` (argv[0] a path) in a process group of its own, registered in
// `state` for as long as it runs, with standard input from /dev/null and its
// output collected. When its leader ends, whatever is left of the group is
// killed, so no office process outlives the run.
ChildOutcome RunChild(const std::vector<std::string>& argv, RunState& state);

}  // namespace tellam::pagewell
