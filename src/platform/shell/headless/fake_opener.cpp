/*
 * Runs the external check before anything else and records the address or path under the lock only
 * when it passes, so a refused request leaves no entry.
 */
#include "platform/shell/headless/fake_opener.h"

namespace tellam::platform::shell::headless {

Status FakeOpener::OpenURL(std::string_view url) {
    TL_CHECK(CheckExternalURL(url));
    std::lock_guard lock(mu_);
    opened_.emplace_back(url);
    return Ok();
}

Status FakeOpener::OpenPath(const std::filesystem::path& path) {
    TL_CHECK(CheckExternalPath(path));
    std::lock_guard lock(mu_);
    opened_.push_back(path.string());
    return Ok();
}

std::vector<std::string> FakeOpener::Opened() const {
    std::lock_guard lock(mu_);
    return opened_;
}

}  // namespace tellam::platform::shell::headless
