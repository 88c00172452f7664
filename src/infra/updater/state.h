/*
 * Holds the update manager's state as plain values and describes how each is laid out for the
 * pages. State is the whole payload and nests a phase, an optional Release and a ProgressInfo,
 * each structure with a Schema that pairs its members with their field names. Nothing here ties
 * the values together: whoever fills a State must keep phase, release, progress and error
 * consistent.
 */
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/text_enum.h"
#include "infra/validator/schema.h"

// What the pages see of the update manager: the payload of
// "updater-state-changed" and the answer of GetUpdateState.
namespace tellam::infra::updater {

// Where the update manager stands; kept in memory only, never stored.
struct UpdatePhase : base::TextEnum<UpdatePhase> {
    using TextEnum::TextEnum;
    // These strings are the values themselves, so changing one changes what the pages have to
    // match.
    static constexpr std::string_view kIdle = "idle", kDisabled = "disabled", kChecking = "checking",
                                      kUpToDate = "uptodate", kAvailable = "available",
                                      kDownloading = "downloading", kReady = "ready", kError = "error";
    // A new phase must be added here as well as above, as the list is written by hand.
    static constexpr std::array kValues{kIdle,      kDisabled,    kChecking, kUpToDate,
                                        kAvailable, kDownloading, kReady,    kError};
    static constexpr std::string_view kDefault = kIdle;
};

struct Release {
    bool Available = false;
    std::optional<std::string> Version;
    std::optional<std::string> Name;
    std::optional<std::string> Notes;
    std::optional<std::chrono::system_clock::time_point> PublishedAt;

    // Compares every member, so a new one joins by itself, whereas Schema needs it added by hand.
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

// Percent and Rate are stored, not derived from Written and Total, so an update has to set them
// together.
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

// A default State is disabled, with no release, no error and no check time.
struct State {
    bool Enabled = false;
    std::string CurrentVersion;
    UpdatePhase Phase;
    // Written with its namespace because the member has the same name as the type and hides it
    // inside State.
    std::optional<infra::updater::Release> Release;
    ProgressInfo Progress;
    std::optional<std::string> Error;
    std::optional<std::chrono::system_clock::time_point> CheckedAt;
    bool Prompt = false;
    bool Announce = false;

    // Release, Error and CheckedAt are left out while unset; the progress is declared as a plain
    // field, so zeros stand for no download.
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
