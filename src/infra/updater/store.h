#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "infra/logger/logger.h"

namespace tellam::infra::updater {

// "updater.json" in the data folder: the version last announced by an
// automatic check and when the last check finished. Changes within 400 ms
// end in one atomic write.
class Store : public std::enable_shared_from_this<Store> {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    static constexpr std::chrono::milliseconds kWriteDelay{400};

    // Loads `path` at once; an empty path keeps everything in memory.
    Store(std::shared_ptr<logger::Logger> log, std::filesystem::path path);

    std::string NotifiedVersion() const;
    TimePoint LastCheck() const;  // zero: none
    void SetNotified(const std::string& version);
    void SetLastCheck(TimePoint at);

    // Writes a pending change now; for tests and the end of a run.
    void Flush();

private:
    void Load();
    void ScheduleLocked();

    std::shared_ptr<logger::Logger> log_;
    std::filesystem::path path_;
    mutable std::mutex mu_;
    std::string notified_;
    TimePoint lastCheck_{};
    bool pending_ = false;
};

}  // namespace tellam::infra::updater
