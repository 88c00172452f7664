#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "infra/logger/logger.h"
#include "host/windowsize/flush_timer.h"
#include "host/windowsize/size.h"
#include "service/settings/settings_appliers.h"

namespace tellam::host::windowsize {

// Remembers the last normal size of each kind of window across runs, under a
// free-text size key ("main", "updater", a pool window's size key). Changes
// are written to "windowsize.json" in the data folder shortly after they
// happen, at most once per kFlushDelay. Safe for concurrent use.
class WindowSizeManager final : public service::RememberedWindowSizes {
public:
    static constexpr std::chrono::milliseconds kFlushDelay{400};

    // Loads `filePath` at once. An empty path keeps the sizes in memory for
    // this run only.
    WindowSizeManager(std::shared_ptr<infra::logger::Logger> log, std::filesystem::path filePath, std::unique_ptr<FlushTimer> timer);
    // Writes a change that is still waiting for its timer, so that the last
    // resize before quitting is not lost.
    ~WindowSizeManager() override;
    WindowSizeManager(const WindowSizeManager&) = delete;
    WindowSizeManager& operator=(const WindowSizeManager&) = delete;

    std::optional<Size> Lookup(std::string_view key) const;

    // Remembers a size; sizes with a side of 0 or less and unchanged sizes
    // are ignored. The first unsaved change arms the write; changes made
    // before it runs go out with it.
    void Record(std::string_view key, int width, int height);

    // Forgets every size and removes the file. The memory is empty even when
    // the file cannot be removed.
    [[nodiscard]] Status Reset() override;

    const std::filesystem::path& FilePath() const { return filePath_; }

private:
    void Load();
    void FlushFromTimer(std::uint64_t generation);
    void FlushLocked();

    const std::shared_ptr<infra::logger::Logger> log_;
    const std::filesystem::path filePath_;
    std::unique_ptr<FlushTimer> timer_;

    mutable std::mutex mu_;  // guards everything below and the file
    std::map<std::string, Size, std::less<>> sizes_;
    bool pending_ = false;
    // Identifies the armed write, so that a timer run that lost the race
    // against Reset does nothing.
    std::uint64_t generation_ = 0;
};

// The program's manager: "windowsize.json" in the data folder, or memory
// only (with a warning) when the user's configuration folder is unknown.
std::shared_ptr<WindowSizeManager> NewManager(std::shared_ptr<infra::logger::Logger> log);

}  // namespace tellam::host::windowsize
