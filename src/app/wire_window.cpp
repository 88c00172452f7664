/*
 * Wires the popup window pool and what stands on it. The window controller and the window opener
 * both get the pool from Pool(), and BindWindowPool() ties that pool to the application and the
 * session at start-up. The window controller looks the shell up when it needs it, so it can be
 * built before the application.
 */
#include "app/wire_window.h"

#include "app/wire_admin.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "controller/window/window.h"
#include "controller/window/window_opener.h"
#include "host/main_window.h"
#include "host/popup_windows.h"
#include "host/windowpool/pool_opener.h"
#include "host/windowpool/popup_pool.h"
#include "host/windowpool/window_adapters.h"

namespace tellam::app {

Result<std::shared_ptr<host::windowpool::PopupPool>> WindowArea::Pool() {
    return pool_.Get(c_.TraceLog(), "windowpool",
                     [this]() -> Result<std::shared_ptr<host::windowpool::PopupPool>> {
                         CoreArea& core = c_.Area<CoreArea>();
                         auto log = TL_TRY(core.Logger());
                         auto sizes = TL_TRY(core.WindowSizes());
                         // The presenter is taken at the moment the pool is built, not looked up
                         // at each use.
                         return host::windowpool::New(
                             log, sizes, host::windowpool::PresentWith(c_.Area<HostArea>().Presenter()));
                     });
}

Result<std::shared_ptr<controller::WindowController>> WindowArea::WindowController() {
    return window_.Get(c_.TraceLog(), "Window", [this]() -> Result<std::shared_ptr<controller::WindowController>> {
        CoreArea& core = c_.Area<CoreArea>();
        auto log = TL_TRY(core.Logger());
        auto pool = TL_TRY(Pool());
        auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
        // Bound services exist before the application; this one finds it later.
        HostArea& hostArea = c_.Area<HostArea>();
        return controller::NewWindow(
            host::NewOpenWindows([&hostArea] { return hostArea.Shell(); }, pool, log), guard);
    });
}

Result<std::shared_ptr<controller::WindowOpener>> WindowArea::Windows() {
    // If Pool() fails, the error returns before the assignment: windows_ stays null and the next
    // call tries again. Once set, the same opener is handed out.
    if (!windows_) windows_ = host::windowpool::NewPoolWindowOpener(TL_TRY(Pool()));
    return windows_;
}

controller::ServiceProvider WindowArea::WindowProvider() {
    return controller::ProvideService<controller::WindowController>(
        "Window", [this] { return WindowController(); }, controller::WindowService);
}

Status WindowArea::BindWindowPool() {
    // Asked for first, so that without an application the call returns its error before it asks
    // for the pool. The binding gets only a raw pointer and no share in the ownership.
    auto app = TL_TRY(c_.Area<HostArea>().Application());
    auto pool = TL_TRY(Pool());
    auto session = TL_TRY(c_.Area<CoreArea>().Session());
    host::BindWindowPool(app.get(), pool, *session);
    return Ok();
}

}  // namespace tellam::app
