#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/fs/unique_fd.h"
#include "base/clock.h"
#include "base/error.h"
#include "infra/logger/logger.h"

namespace tellam::infra::logger {

// A log file that rotates by size. The file is opened at the first record
// (folder 0755, new file 0600, an existing file appended to). Before a record
// that would push it past the size limit it is renamed to
// "<stem>-YYYY-MM-DDTHH-MM-SS.mmm<ext>" and a fresh file with the old mode is
// started. After the first open and after every rotation a background pass
// deletes surplus and expired rotated files and gzips the rest when asked.
// Records from many threads are written whole, one write(2) each.
class RotatingFileSink : public Sink {
public:
    struct Options {
        int64_t maxSizeBytes = 100LL * 1024 * 1024;  // <= 0: no limit
        int maxBackups = 0;                            // 0: keep every rotated file
        int maxAgeDays = 0;                           // 0: no age limit
        bool compress = false;
        bool localtime = false;  // rotated names in local time instead of UTC
        // The time used for rotated names and for the age limit; it must
        // outlive the sink, whose clean-up runs in the background.
        const base::Clock* clock = &base::SystemClock();
    };

    RotatingFileSink(std::filesystem::path path, Options options);
    ~RotatingFileSink() override;
    RotatingFileSink(const RotatingFileSink&) = delete;
    RotatingFileSink& operator=(const RotatingFileSink&) = delete;

    // Drops a record that cannot be written, as a log must never fail its caller.
    void Write(Level level, std::string_view line) override;

    // Appends `record` (which carries its own line feed) to the file. Fails
    // when the record alone is larger than the size limit or the file cannot
    // be opened, rotated or written.
    [[nodiscard]] Status Append(std::string_view record);

    // Blocks until no background clean-up is pending or running; for tests.
    void WaitIdle();

    const std::filesystem::path& Path() const { return path_; }

private:
    [[nodiscard]] Status OpenLocked();
    [[nodiscard]] Status RotateLocked();
    std::filesystem::path BackupNameLocked() const;
    void ScheduleCleanup();
    void CleanupLoop();
    void Cleanup() const;

    const std::filesystem::path path_;
    const Options options_;

    std::mutex mu_;  // guards fd_ and size_
    platform::fs::UniqueFd fd_;
    int64_t size_ = 0;

    std::mutex worker_mu_;
    std::condition_variable worker_cv_;
    std::thread worker_;
    bool pending_ = false;
    bool running_ = false;
    bool stop_ = false;
};

}  // namespace tellam::infra::logger
