/*
 * Keeps an autostart entry in memory as an optional flag, with a scripted error that is checked
 * before the interface methods read or change it. One mutex guards the entry, the error and the
 * call count.
 */
#include "platform/autostart/fake_autostart.h"

namespace tellam::platform::autostart {

Status FakeAutostart::Enable(bool hidden) {
    std::lock_guard lock(mu_);
    // Counted before the error check, so failed calls count too; Enabled is not counted.
    ++calls_;
    if (fail_) return Fail(*fail_);
    entry_ = hidden;
    return Ok();
}

Status FakeAutostart::Disable() {
    std::lock_guard lock(mu_);
    ++calls_;
    if (fail_) return Fail(*fail_);
    entry_.reset();
    return Ok();
}

Result<bool> FakeAutostart::Enabled() {
    std::lock_guard lock(mu_);
    if (fail_) return Fail(*fail_);
    return entry_.has_value();
}

std::optional<bool> FakeAutostart::Entry() const {
    std::lock_guard lock(mu_);
    return entry_;
}

void FakeAutostart::FailWith(std::optional<Error> err) {
    std::lock_guard lock(mu_);
    fail_ = std::move(err);
}

int FakeAutostart::Calls() const {
    std::lock_guard lock(mu_);
    return calls_;
}

}  // namespace tellam::platform::autostart
