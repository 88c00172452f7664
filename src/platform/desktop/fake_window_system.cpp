/*
 * Keeps window states, the active window and a log of requests in memory under one mutex. The
 * public methods take the lock; FindLocked and Record take none and rely on the caller holding it.
 * Show, Restore, Raise and Activate go through Record, which both logs the request and checks that
 * the window exists.
 */
#include "platform/desktop/fake_window_system.h"

namespace tellam::platform::desktop {

void FakeWindowSystem::AddWindow(WindowId id, WindowState state) {
    std::lock_guard lock(mu_);
    windows_[id] = state;
}

void FakeWindowSystem::DestroyWindow(WindowId id) {
    std::lock_guard lock(mu_);
    windows_.erase(id);
    // 0 means no active window; without this, ActiveWindow would go on naming a window that is
    // gone.
    if (active_ == id) active_ = 0;
}

void FakeWindowSystem::SetActive(WindowId id) {
    std::lock_guard lock(mu_);
    // Unlike Activate, this neither checks that the window exists, nor heeds a refusal, nor logs.
    active_ = id;
}

void FakeWindowSystem::SetRefuseActivation(bool refuse) {
    std::lock_guard lock(mu_);
    refuse_ = refuse;
}

std::vector<std::string> FakeWindowSystem::Calls() const {
    std::lock_guard lock(mu_);
    return calls_;
}

FakeWindowSystem::WindowState FakeWindowSystem::State(WindowId id) const {
    std::lock_guard lock(mu_);
    auto it = windows_.find(id);
    // An unknown window reads the same as a hidden one that is not minimised.
    return it == windows_.end() ? WindowState{false, false} : it->second;
}

FakeWindowSystem::WindowState* FakeWindowSystem::FindLocked(WindowId id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : &it->second;
}

Status FakeWindowSystem::Record(const char* action, WindowId id) {
    // Logged before the lookup, so a request for a missing window, such as "Show 7", appears in
    // Calls too.
    calls_.push_back(std::string(action) + " " + std::to_string(id));
    if (FindLocked(id) == nullptr) return Fail(ErrNoSuchWindow);
    return Ok();
}

bool FakeWindowSystem::IsVisible(WindowId id) {
    std::lock_guard lock(mu_);
    const WindowState* w = FindLocked(id);
    return w != nullptr && w->visible;
}

bool FakeWindowSystem::IsMinimised(WindowId id) {
    std::lock_guard lock(mu_);
    const WindowState* w = FindLocked(id);
    return w != nullptr && w->minimised;
}

Status FakeWindowSystem::Show(WindowId id) {
    std::lock_guard lock(mu_);
    TL_CHECK(Record("Show", id));
    // Record has found the window under this same lock, so the pointer is not null.
    FindLocked(id)->visible = true;
    return Ok();
}

Status FakeWindowSystem::Restore(WindowId id) {
    std::lock_guard lock(mu_);
    TL_CHECK(Record("Restore", id));
    WindowState* w = FindLocked(id);
    w->visible = true;
    w->minimised = false;
    return Ok();
}

Status FakeWindowSystem::Raise(WindowId id) {
    std::lock_guard lock(mu_);
    return Record("Raise", id);
}

Status FakeWindowSystem::Activate(WindowId id) {
    std::lock_guard lock(mu_);
    TL_CHECK(Record("Activate", id));
    // A refused activation is still logged and returns Ok; the caller learns of it from
    // ActiveWindow or WaitActive.
    if (!refuse_) {
        active_ = id;
        FindLocked(id)->minimised = false;
    }
    return Ok();
}

WindowId FakeWindowSystem::ActiveWindow() {
    std::lock_guard lock(mu_);
    return active_;
}

bool FakeWindowSystem::WaitActive(WindowId id, std::chrono::milliseconds) {
    std::lock_guard lock(mu_);
    calls_.push_back("WaitActive " + std::to_string(id));
    // Answers at once from the present state. The lookup matters because SetActive accepts an id
    // with no window.
    return FindLocked(id) != nullptr && active_ == id;
}

}  // namespace tellam::platform::desktop
