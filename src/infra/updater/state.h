#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "infra/validator/schema.h"

// What the pages see of the update manager: the payload of
// "updater-state-changed" and the answer of GetUpdateState.
namespace tellam::infra::updater {

namespace Phase {
inline constexpr const char* kIdle = "idle";
inline constexpr const char* kDisabled = "disabled";
inline constexpr const char* kChecking = "checking";
inline constexpr const char* kUpToDate = "uptodate";
inline constexpr const char* kAvailable = "available";
inline constexpr const char* kDownloading = "downloading";
inline constexpr const char* kReady = "ready";
inline constexpr const char* kError = "error";
}  // namespace Phase

struct Release {
    bool Available = false;
    std::optional<std::string> Version;
    std::optional<std::string> Name;
    std::optional<std::string> Notes;
    std::optional<std::chrono::system_clock::time_point> PublishedAt;

    bool operator==(const Release&) const = default;

    static constexpr auto Schema() {
        using R = Release;
        namespace v = validator;
        return v::Record<R>("Release", v::Field("Available", &R::Available, "available"),
                            v::FieldOmittedWhenEmpty("Version", &R::Version, "version"),
                            v::FieldOmittedWhenEmpty("Name", &R::Name, "name"),
                            v::FieldOmittedWhenEmpty("Notes", &R::Notes, "notes"),
                            v::Field("PublishedAt", &R::PublishedAt, "publishedAt"));
    }
};

struct ProgressInfo {
    int64_t Written = 0;
    int64_t Total = 0;
    int64_t Percent = 0;
    int64_t Rate = 0;  // whole bytes a second

    bool operator==(const ProgressInfo&) const = default;

    static constexpr auto Schema() {
        using R = ProgressInfo;
        namespace v = validator;
        return v::Record<R>("ProgressInfo", v::Field("Written", &R::Written, "written"),
                            v::Field("Total", &R::Total, "total"), v::Field("Percent", &R::Percent, "percent"),
                            v::Field("Rate", &R::Rate, "rate"));
    }
};

struct State {
    bool Enabled = false;
    std::string CurrentVersion;
    std::string Phase;
    std::optional<infra::updater::Release> Release;
    ProgressInfo Progress;
    std::optional<std::string> Error;
    std::optional<std::chrono::system_clock::time_point> CheckedAt;
    bool Prompt = false;
    bool Announce = false;

    static constexpr auto Schema() {
        using R = State;
        namespace v = validator;
        return v::Record<R>("State", v::Field("Enabled", &R::Enabled, "enabled"),
                            v::Field("CurrentVersion", &R::CurrentVersion, "currentVersion"),
                            v::Field("Phase", &R::Phase, "phase"),
                            v::FieldOmittedWhenEmpty("Release", &R::Release, "release"),
                            v::Field("Progress", &R::Progress, "progress"),
                            v::FieldOmittedWhenEmpty("Error", &R::Error, "error"),
                            v::FieldOmittedWhenEmpty("CheckedAt", &R::CheckedAt, "checkedAt"),
                            v::Field("Prompt", &R::Prompt, "prompt"), v::Field("Announce", &R::Announce, "announce"));
    }
};

}  // namespace tellam::infra::updater
