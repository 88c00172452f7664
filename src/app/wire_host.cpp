/*
 * Builds the desktop application in two stages and runs the start-up steps that need it.
 * WindowShell() makes the shell with its backend and core objects; Application() then binds the
 * services to that same object and attaches the controllers' events. The early login window needs
 * only the first stage, while the main window, tray, popup watch, autostart and shortcuts ask for
 * the second. Shell() never builds anything, so the callbacks handed out by the constructor get
 * null until the first stage is done.
 */
#include "app/wire_host.h"

#include "app/wire_core.h"
#include "app/wire_members.h"
#include "app/wire_times_cards.h"
#include "app/wire_window.h"
#include "controller/events.h"
#include "controller/shell_link.h"
#include "embedded/desktop_pages.h"
#include "host/autostart_reconcile.h"
#include "host/desktop_app.h"
#include "host/foreground/presenter.h"
#include "host/hotkeys.h"
#include "host/main_window.h"
#include "host/popup_windows.h"
#include "host/tray.h"
#include "host/update_window.h"
#include "platform/shell/app.h"

namespace tellam::app {

HostArea::HostArea(Container& c)
    : c_(c),
      events_(std::make_shared<controller::Events>()),
      dialogs_(std::make_shared<controller::ShellFileDialogs>([this] { return Shell(); })),
      hotkeys_(host::GlobalHotkeys::New()) {
    // Both openers are made while this area is still being constructed, so making them must not
    // call back into it.
    openers_.member = c.Area<MembersArea>().DetailOpener();
    openers_.timesCard = c.Area<TimesCardsArea>().DetailOpener();
    // The window sizes exist by the time anything can open a window.
    openers_.update = host::NewUpdateWindowOpener([this] { return Shell(); }, [this] {
        auto sizes = c_.Area<CoreArea>().WindowSizes();
        // An opener has no way to pass this error on, so a failed build turns into null sizes.
        return sizes ? *sizes : nullptr;
    });
}

std::shared_ptr<platform::shell::App> HostArea::Shell() const {
    // Reads shell_ and not app_, so the shell is already visible while the services are being
    // built and bound.
    auto app = shell_.Value();
    return app ? app->ShellPtr() : nullptr;
}

std::shared_ptr<host::foreground::Presenter> HostArea::Presenter() {
    if (!presenterMade_) {
        // Set before the factory is asked, so it is asked once at most: a factory that returns
        // null is not asked again, and later callers get the same null.
        presenterMade_ = true;
        if (c_.StartOptions().presenter) presenter_ = c_.StartOptions().presenter();
    }
    return presenter_;
}

Result<std::shared_ptr<host::DesktopApp>> HostArea::WindowShell() {
    return shell_.Get(c_.TraceLog(), "ui.NewApp", [this]() -> Result<std::shared_ptr<host::DesktopApp>> {
        CoreArea& core = c_.Area<CoreArea>();
        Options& opts = c_.StartOptions();
        host::AppDeps d;
        d.pages = opts.pages ? opts.pages : &embedded::kDesktopPages;
        d.log = TL_TRY(core.Logger());
        d.session = TL_TRY(core.Session());
        d.sizes = TL_TRY(core.WindowSizes());
        d.config = TL_TRY(core.Config());
        // A missing backend factory is reported as an error here, since calling an empty one would
        // throw.
        if (!opts.backend) return Fail("没有可用的窗口外壳后端");
        d.backend = TL_TRY(Named("窗口外壳后端", opts.backend()));
        d.args = opts.args;
        d.timers = opts.timers;
        d.presenter = Presenter();
        d.hotkeys = hotkeys_;
        d.openUpdater = [this] { OpenUpdater(); };
        d.singleInstance = opts.singleInstance;
        d.instanceDir = opts.instanceDir;
        // Moved out of the start-up options, which is why they are taken by non-const reference;
        // nothing may read opts.instance after this.
        d.instance = std::move(opts.instance);
        d.handleSignals = opts.handleSignals;
        return Named("ui.NewApp", host::NewApp(std::move(d)));
    });
}

Result<std::shared_ptr<host::DesktopApp>> HostArea::Application() {
    return app_.Get(c_.TraceLog(), "ui.App", [this]() -> Result<std::shared_ptr<host::DesktopApp>> {
        // app_ ends up holding the same object as shell_; the second field only records that
        // binding has succeeded. If binding fails, BuiltApp() stays null although Shell() already
        // returns the shell.
        auto app = TL_TRY(WindowShell());
        TL_CHECK(app->BindServices(TL_TRY(c_.Services())));
        events_->Attach(controller::ShellEmitter([this] { return Shell(); }));
        // Takes a window pool only if one exists by now; asking for it does not build one.
        if (auto pool = c_.Area<WindowArea>().BuiltPool()) pool->AttachApp(app->ShellPtr());
        return app;
    });
}

Status HostArea::PrepareLoginWindow() {
    const Options& opts = c_.StartOptions();
    if (!opts.loginFirst) return Ok();
    // The page key is derived while the window toolkit loads.
    TL_CHECK(c_.Area<CoreArea>().PrepareDatabase());
    // Checked after the database preparation, so a hidden start still gets that head start and
    // skips only the login window.
    if (host::HasHiddenArg(opts.args)) return Ok();
    // A stored session may well log in again: then the main window shows
    // and no login window is wanted.
    auto session = TL_TRY(c_.Area<CoreArea>().Session());
    std::error_code ec;
    // The overload with an error code does not throw: a path that cannot be examined counts as
    // absent, and the login window is prepared. An empty path is treated the same way.
    if (!session->file().empty() && std::filesystem::exists(session->file(), ec)) return Ok();
    // Uses the first stage on purpose: Application() would build every bound service before the
    // window could begin to load.
    host::prepareLogin(*TL_TRY(WindowShell()));
    return Ok();
}

void HostArea::OpenUpdater() {
    auto st = openers_.update->OpenUpdateWindow();
    auto app = app_.Value();
    // The error is shown only once the application is complete; before that there is nothing to
    // show it with, and it is dropped.
    if (st || !app) return;
    platform::shell::MessageOptions m;
    m.title = "tellam";
    m.message = st.error().Text();
    Ignore(app->Shell().GetDialogs().Message(m), "错误对话框只是告知，没有选择");
}

Status HostArea::ReconcileAutostart() {
    // Each start-up step from here on asks for the application itself, so whichever runs first
    // builds it and the others reuse it.
    auto app = TL_TRY(Application());
    CoreArea& core = c_.Area<CoreArea>();
    auto cfg = TL_TRY(core.Config());
    auto log = TL_TRY(core.Logger());
    host::ReconcileAutostart(app->Shell(), *cfg, *log);
    return Ok();
}

Status HostArea::CreateMainWindow() {
    auto app = TL_TRY(Application());
    auto sizes = TL_TRY(c_.Area<CoreArea>().WindowSizes());
    return host::CreateWindow(*app, sizes);
}

Status HostArea::BuildSystemTray() {
    auto app = TL_TRY(Application());
    auto log = TL_TRY(c_.Area<CoreArea>().Logger());
    host::BuildSystemTray(app->ShellPtr(), log, host::MainUICaller(*app));
    return Ok();
}

Status HostArea::WatchPopupWindows() {
    auto app = TL_TRY(Application());
    auto log = TL_TRY(c_.Area<CoreArea>().Logger());
    host::WatchPopupWindows(app->ShellPtr(), log);
    return Ok();
}

Status HostArea::InitGlobalShortcuts() {
    auto app = TL_TRY(Application());
    CoreArea& core = c_.Area<CoreArea>();
    auto session = TL_TRY(core.Session());
    auto cfg = TL_TRY(core.Config());
    auto log = TL_TRY(core.Logger());
    // This object has existed since the constructor and was already given to the shell; only now
    // does it get the shell, session and configuration it works with.
    hotkeys_->Init(app->ShellPtr(), session, cfg, log, host::MainUICaller(*app));
    return Ok();
}

}  // namespace tellam::app
