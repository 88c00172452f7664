/*
 * Answers the pages' requests about open popup windows by checking the login, obtaining the shell
 * application and handing over to the infra::ui functions. The application is asked for on every
 * request through a callback, because the controller can be built before it exists. Requests about
 * one window share `act`, which also checks the name, and WindowService publishes the methods
 * under the names the pages call.
 */
#include "controller/window.h"

namespace tellam::controller {

namespace shell = platform::shell;
namespace ui = infra::ui;

// A null request, a missing name and a null name all end as the empty name, which `act` refuses
// with its own message. A name of another type, such as a number, makes the JSON library throw.
void from_json(const nlohmann::json& j, WindowRef& r) {
    r = {};
    if (j.is_null()) return;
    if (auto it = j.find("name"); it != j.end() && !it->is_null()) it->get_to(r.Name);
}

// Only the logger gets a substitute. A null session manager later reads as not logged in, and an
// empty app source as a shell that is not ready.
Window::Window(std::shared_ptr<infra::logger::Logger> log, std::shared_ptr<infra::windowpool::Pool> pool,
               std::shared_ptr<infra::session::Manager> sessions, AppSource app)
    : log_(log ? std::move(log) : infra::logger::NewDiscard()),
      pool_(std::move(pool)),
      sessions_(std::move(sessions)),
      app_(std::move(app)) {}

std::shared_ptr<Window> NewWindow(std::shared_ptr<infra::logger::Logger> log,
                                  std::shared_ptr<infra::windowpool::Pool> pool,
                                  std::shared_ptr<infra::session::Manager> sessions, AppSource app) {
    return std::make_shared<Window>(std::move(log), std::move(pool), std::move(sessions), std::move(app));
}

// Looks at the application alone; the callers check the login first. An empty source is tested
// before the call, since calling an empty std::function throws.
Result<std::shared_ptr<shell::App>> Window::ready() const {
    auto app = app_ ? app_() : nullptr;
    if (!app) return Fail(ErrShellNotReady);
    return app;
}

Result<std::vector<ui::PopupWindow>> Window::ListOpenWindows() const {
    if (!sessions_) return Fail(infra::session::ErrNotLoggedIn);
    TL_CHECK(sessions_->RequireLogin());
    auto app = TL_TRY(ready());
    return ui::OpenPopupWindows(app, pool_.get());
}

Status Window::act(const WindowRef& ref,
                   void (*fn)(const std::shared_ptr<shell::App>&, const std::shared_ptr<infra::logger::Logger>&,
                              std::string_view)) const {
    if (!sessions_) return Fail(infra::session::ErrNotLoggedIn);
    TL_CHECK(sessions_->RequireLogin());
    // Checked before the application, so an empty name gets its own error even while the shell is
    // not ready.
    if (ref.Name.empty()) return Fail(ErrWindowNameEmpty);
    auto app = TL_TRY(ready());
    // `fn` returns nothing, so Ok means the request was passed on, not that a window of that name
    // was found.
    fn(app, log_, ref.Name);
    return Ok();
}

Status Window::FocusOpenWindow(const WindowRef& ref) const { return act(ref, &ui::FocusPopupWindow); }

Status Window::CloseOpenWindow(const WindowRef& ref) const { return act(ref, &ui::ClosePopupWindow); }

Status Window::CloseAllOpenWindows() const {
    if (!sessions_) return Fail(infra::session::ErrNotLoggedIn);
    TL_CHECK(sessions_->RequireLogin());
    auto app = TL_TRY(ready());
    (void)ui::CloseAllPopupWindows(app, log_);
    return Ok();
}

// The lambdas hold the shared pointer by value, which keeps the controller alive as long as the
// bindings exist.
shell::BoundService WindowService(std::shared_ptr<Window> window) {
    shell::BoundService s("Window");
    s.Bind("ListOpenWindows", [window](const shell::CallContext&) { return window->ListOpenWindows(); });
    s.Bind("FocusOpenWindow",
           [window](const shell::CallContext&, WindowRef ref) { return window->FocusOpenWindow(ref); });
    s.Bind("CloseOpenWindow",
           [window](const shell::CallContext&, WindowRef ref) { return window->CloseOpenWindow(ref); });
    s.Bind("CloseAllOpenWindows", [window](const shell::CallContext&) { return window->CloseAllOpenWindows(); });
    return s;
}

}  // namespace tellam::controller
