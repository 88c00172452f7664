#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/error.h"
#include "infra/updater/manifest.h"

// The update engine under the manager: checks the feed, downloads and
// verifies the package, and on restart replaces the program's files and
// starts the new version in place of this process.
namespace tellam::infra::updater {

inline const Error ErrNothingToDownload = Error::New("当前没有可下载的新版本");
inline const Error ErrDigestMismatch = Error::New("更新包摘要不符，已拒绝");
inline const Error ErrPayloadTooLarge = Error::New("更新包大小超出限制，已拒绝");
inline const Error ErrPayloadEmpty = Error::New("更新包为空，已拒绝");
inline const Error ErrManifestTooLarge = Error::New("更新清单过大，已拒绝");

inline constexpr int64_t kMaxManifestBytes = int64_t{8} << 20;
inline constexpr int64_t kMaxDownloadBytes = int64_t{512} << 20;

struct EngineRelease {
    std::string version;
    std::string name;
    std::string notes;
    std::optional<std::chrono::system_clock::time_point> publishedAt;
};

struct EngineProgress {
    int64_t written = 0;
    int64_t total = 0;
    double rate = 0;  // average bytes a second since the download began
};

using ProgressFn = std::function<void(const EngineProgress&)>;

// What the manager needs of an engine; tests give the manager a fake.
class Engine {
public:
    virtual ~Engine() = default;
    // The newest release above the program's version, or nullopt.
    [[nodiscard]] virtual Result<std::optional<EngineRelease>> Check(std::chrono::milliseconds timeout) = 0;
    // Downloads, verifies and keeps the package of the last release found.
    [[nodiscard]] virtual Status DownloadAndStage(const ProgressFn& progress) = 0;
    // Replaces the program's files by the staged ones and asks the program to
    // quit; the new version is started after the stop steps (RunRelaunch).
    [[nodiscard]] virtual Status Restart() = 0;
};

// The installed program: its file as /proc/self/exe names it and its command
// line, read once at start-up.
struct Installation {
    std::filesystem::path program;
    std::vector<std::string> args;  // after the program's path
};
Installation CurrentInstallation();

// Removes "<name>.previous" files that a finished update left beside the
// program.
void RemovePreviousFiles(const std::filesystem::path& programDir);

struct FeedEngineOptions {
    std::string feedURL;
    std::string version;
    Installation install;
    // Where the verified package waits for the restart: a folder of ours,
    // 0700, never a link.
    std::filesystem::path stagingDir;
    std::chrono::seconds stallWindow{60};
    // Asks the program to quit as the operator would; the relaunch follows
    // the stop steps.
    std::function<void()> quit;
    // The owner's stop: a check or download under way ends soon after it.
    std::stop_token stop;
};

// $XDG_CACHE_HOME/tellam/update (default ~/.cache/tellam/update); empty when
// neither is known.
std::filesystem::path DefaultStagingDir();

class FeedEngine final : public Engine {
public:
    explicit FeedEngine(FeedEngineOptions opts);

    Result<std::optional<EngineRelease>> Check(std::chrono::milliseconds timeout) override;
    Status DownloadAndStage(const ProgressFn& progress) override;
    Status Restart() override;

    // For the benchmark: everything Restart does before it quits.
    [[nodiscard]] Status InstallStaged();

private:
    struct Staged {
        std::filesystem::path file;
        Artifact artifact;
        std::string version;
    };
    [[nodiscard]] Result<std::filesystem::path> StagingFolder();
    [[nodiscard]] Status Download(const Artifact& a, const std::filesystem::path& to, const ProgressFn& progress);

    FeedEngineOptions opts_;
    std::mutex mu_;
    std::optional<Manifest> offered_;
    std::optional<Staged> staged_;
};

// The relaunch a successful Restart leaves for the end of the run. Called by
// the program's main after the stop steps: starts the new program with the
// old command line. When that fails the previous files are put back and the
// previous program is started instead; returns only when both fail (or when
// no relaunch is pending).
void RunRelaunch();
bool RelaunchPending();

// A failing rename for tests: the replacement of the file of this name fails.
void FailReplaceForTesting(std::string name);

}  // namespace tellam::infra::updater
