#pragma once

#include <filesystem>
#include <mutex>
#include <string_view>

#include "base/error.h"
#include "platform/fs/unique_fd.h"

namespace tellam::infra::crashlog {

// The crash log "crash.log" beside the log file: a header line at every
// start, at most kMaxRecords panic records a process followed by one closing
// line, and the fatal-error report when the process dies. One lock guards the
// file, its path and the count, so records of different tasks never mix.
class CrashFile {
public:
    static constexpr int kMaxRecords = 50;

    // The process's crash log, used by Install, Report, Go and Guard.
    static CrashFile& Default();

    CrashFile() = default;
    ~CrashFile();
    CrashFile(const CrashFile&) = delete;
    CrashFile& operator=(const CrashFile&) = delete;

    // Opens "crash.log" in the folder of `log_file`, writes the start header
    // with `version` and makes the file a destination of the fatal-error
    // report. The file stays open until the process ends.
    [[nodiscard]] Status Install(const std::filesystem::path& log_file, std::string_view version);

    // The crash log's path, empty until Install succeeded.
    std::filesystem::path Path() const;

    // Writes one panic record, or the closing line when the limit is reached,
    // or nothing beyond it or without an installed file. Write errors are
    // ignored: there is nowhere left to report them.
    void WritePanic(std::string_view task, const Error& err, std::string_view stack);

    // Forgets the file, path and count as if the process had just started;
    // for tests.
    void ResetForTesting();

private:
    void CloseLocked();

    mutable std::mutex mu_;
    platform::fs::UniqueFd fd_;
    std::filesystem::path path_;
    int count_ = 0;
};

}  // namespace tellam::infra::crashlog
