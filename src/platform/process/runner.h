#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"

namespace tellam::platform::process {

// How a run of another program ended.
struct RunResult {
    // 0 on success, the program's own code otherwise; -1 when it could not
    // be started or waited for, or was ended by a signal.
    int ExitCode = -1;
    std::string Stdout;
    std::string Stderr;
    std::chrono::nanoseconds Duration{};
};

struct RunOutcome {
    RunResult Result;
    // Why the program could not be started or waited for, or the signal
    // that ended it; a non-zero exit code is no failure.
    std::optional<Error> Failure;
};

struct RunLimits {
    std::size_t outputCap = 1 << 20;  // bytes kept of each stream; the rest is read and dropped
    std::chrono::milliseconds killGrace{2000};   // from SIGTERM to SIGKILL
    std::chrono::milliseconds pipeGrace{5000};   // waiting for the streams after the end
};

// Runs `program` with `args` (never through a shell) in a process group of
// its own, standard input from /dev/null, its standard output and error
// collected. When `ctx` ends first, the group gets SIGTERM, and SIGKILL
// after the grace; once the program has ended, its streams are waited for
// at most the pipe grace (a helper it left behind may hold them open).
RunOutcome Run(const base::Context& ctx, const std::filesystem::path& program, const std::vector<std::string>& args,
               const RunLimits& limits = {});

}  // namespace tellam::platform::process
