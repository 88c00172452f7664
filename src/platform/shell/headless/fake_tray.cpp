/*
 * Holds the tray icon as an optional record under a mutex: Set fills it, Remove empties it, and
 * simulated clicks fail while it is empty. A click copies what it needs under the lock and calls
 * the runner after releasing it, so an action may itself call Set or Remove without deadlocking.
 */
#include "platform/shell/headless/fake_tray.h"

namespace tellam::platform::shell::headless {

Status FakeTray::Set(TrayOptions opts) {
    std::lock_guard lock(mu_);
    current_ = std::move(opts);
    return Ok();
}

void FakeTray::Remove() {
    std::lock_guard lock(mu_);
    current_.reset();
}

bool FakeTray::HostConnected() const {
    std::lock_guard lock(mu_);
    return connected_;
}

void FakeTray::SetHostConnected(bool connected) {
    std::lock_guard lock(mu_);
    connected_ = connected;
}

std::optional<TrayOptions> FakeTray::Current() const {
    std::lock_guard lock(mu_);
    return current_;
}

bool FakeTray::Click() {
    std::function<void()> click;
    {
        std::lock_guard lock(mu_);
        if (!current_) return false;
        click = current_->onClick;
    }
    // An icon without a click action still counts as clicked.
    if (click) run_("tray click", click);
    return true;
}

bool FakeTray::ClickItem(const std::string& label) {
    std::shared_ptr<Menu> menu;
    {
        std::lock_guard lock(mu_);
        if (!current_ || !current_->menu) return false;
        menu = current_->menu;
    }
    auto found = menu->FindText(label);
    if (!found) return false;
    run_("tray menu " + label, [found] { found->Activate({}); });
    return true;
}

}  // namespace tellam::platform::shell::headless
