/*
 * Stores texts in memory in call order; one mutex guards the entries and the pending error.
 */
#include "platform/shell/headless/fake_clipboard.h"

namespace tellam::platform::shell::headless {

// Enough for any test; a headless run driven for hours keeps the newest.
constexpr std::size_t kMaxEntries = 1000;

Status FakeClipboard::SetText(std::string_view text) {
    std::lock_guard lock(mu_);
    if (fail_next_) {
        // Clearing the error makes it apply once, and the failed call adds no entry.
        auto e = std::move(*fail_next_);
        fail_next_.reset();
        return Fail(std::move(e));
    }
    // Dropping the oldest entry before adding keeps the list at 1000 or fewer.
    if (entries_.size() >= kMaxEntries) entries_.erase(entries_.begin());
    entries_.push_back({std::string(text), std::chrono::steady_clock::now()});
    return Ok();
}

std::vector<FakeClipboard::Entry> FakeClipboard::Entries() const {
    std::lock_guard lock(mu_);
    return entries_;
}

void FakeClipboard::FailNext(Error e) {
    std::lock_guard lock(mu_);
    fail_next_ = std::move(e);
}

}  // namespace tellam::platform::shell::headless
