/*
 * Puts one gate, Ready, in front of every request about open popup windows and passes those that
 * get through to OpenWindows. The window work itself is behind that interface, so this code
 * decides just who may ask, whether a name was given and which error comes back.
 */
#include "controller/window/window.h"

#include "controller/binding.h"
#include "service/desktop/not_ready.h"

namespace tellam::controller {

namespace shell = platform::shell;

// Clears the target first, so a null request or one without a name leaves no earlier name behind;
// Ready then refuses the empty name.
void from_json(const nlohmann::json& j, WindowRef& r) {
    r = {};
    if (j.is_null()) return;
    if (auto it = j.find("name"); it != j.end() && !it->is_null()) it->get_to(r.Name);
}

WindowController::WindowController(std::shared_ptr<OpenWindows> windows, std::shared_ptr<const Guard> guard)
    : windows_(std::move(windows)), guard_(std::move(guard)) {}

std::shared_ptr<WindowController> NewWindow(std::shared_ptr<OpenWindows> windows, std::shared_ptr<const Guard> guard) {
    return std::make_shared<WindowController>(std::move(windows), std::move(guard));
}

// The first failing check decides the error: login, then name, then the windows. A null `ref`
// skips the name check, for requests about no single window. Ok also guarantees that windows_ is
// set, so the callers use it without testing it again.
Status WindowController::Ready(const WindowRef* ref) const {
    if (!guard_) return Fail(infra::session::ErrNotLoggedIn);
    TL_TRY(guard_->RequireLogin());
    if (ref != nullptr && ref->Name.empty()) return Fail(ErrWindowNameEmpty);
    if (!windows_ || !windows_->Ready()) return Fail(service::ErrAppNotReady);
    return Ok();
}

Result<std::vector<PopupWindow>> WindowController::ListOpenWindows() const {
    TL_CHECK(Ready());
    return windows_->List();
}

Status WindowController::FocusOpenWindow(const WindowRef& ref) const {
    TL_CHECK(Ready(&ref));
    // Nothing comes back from this call, so the Ok below does not say whether such a window was
    // open.
    windows_->Focus(ref.Name);
    return Ok();
}

Status WindowController::CloseOpenWindow(const WindowRef& ref) const {
    TL_CHECK(Ready(&ref));
    windows_->Close(ref.Name);
    return Ok();
}

Status WindowController::CloseAllOpenWindows() const {
    TL_CHECK(Ready());
    windows_->CloseAll();
    return Ok();
}

shell::BoundService WindowService(std::shared_ptr<WindowController> window) {
    shell::BoundService s("Window");
    BindMethod(s, "ListOpenWindows", window, &WindowController::ListOpenWindows);
    BindMethod(s, "FocusOpenWindow", window, &WindowController::FocusOpenWindow);
    BindMethod(s, "CloseOpenWindow", window, &WindowController::CloseOpenWindow);
    BindMethod(s, "CloseAllOpenWindows", window, &WindowController::CloseAllOpenWindows);
    return s;
}

}  // namespace tellam::controller
