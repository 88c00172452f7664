#pragma once

#include <memory>

#include "service/settings/settings_appliers.h"

// What a settings save would apply to in parts of the program that this
// build lacks. Each keeps the save's contract (it never fails, never waits)
// and does nothing: the setting is written to "config.yaml" and takes effect
// when the part is in the build and reads it at its start.
namespace tellam::app {

// FIXME: the updater's schedule; `updater.autoCheck` is only stored.
class AbsentUpdaterSchedule final : public service::UpdaterScheduler {
public:
    void ApplySchedule(bool) override {}
};

}  // namespace tellam::app
