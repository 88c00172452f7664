/*
 * Opens the program's single update window, or brings the existing one to the front. The
 * application and the size manager are fetched through callbacks on each call, so the opener can
 * be made before either exists. A new window takes its default options, then its remembered size,
 * and has later size changes recorded if there is a size manager.
 */
#include "host/update_window.h"

#include <mutex>

#include "host/windowpool/window_adapters.h"
#include "host/windowsize/window_sizes.h"
#include "service/desktop/not_ready.h"

namespace tellam::host {

namespace shell = platform::shell;

namespace {

class UpdateWindowOpener final : public controller::UpdateOpener {
public:
    UpdateWindowOpener(std::function<std::shared_ptr<shell::App>()> app,
                       std::function<std::shared_ptr<windowsize::WindowSizeManager>()> sizes)
        : app_(std::move(app)), sizes_(std::move(sizes)) {}

    Status OpenUpdateWindow() override {
        // An empty callback counts as no application; calling it would throw.
        auto app = app_ ? app_() : nullptr;
        if (!app) return Fail(service::ErrAppNotReady);
        // Two quick calls must not make two windows.
        std::lock_guard lock(mu_);
        // The lock is held from this lookup until the window is made, so a second caller waits and
        // then finds it by name.
        if (auto w = app->WindowByName(kUpdaterWindow)) {
            w->Restore();
            w->Show();
            w->Focus();
            return Ok();
        }
        auto sizes = sizes_ ? sizes_() : nullptr;
        shell::WindowOptions o = UpdateWindowOptions();
        windowsize::WindowOptions restored = windowsize::RestoreWindowSize(
            sizes, kUpdaterWindow, {o.width, o.height, o.minWidth, o.minHeight, o.maxWidth, o.maxHeight});
        o.width = restored.Width;
        o.height = restored.Height;
        // A failed creation returns its error from here, before any size is recorded.
        shell::Window w = TL_TRY(app->CreateWindow(std::move(o)));
        if (sizes) windowsize::RememberWindowSize(sizes, std::string(kUpdaterWindow), *windowpool::SizedShellWindow::Make(w));
        w.Show();
        w.Focus();
        return Ok();
    }

private:
    std::function<std::shared_ptr<shell::App>()> app_;
    std::function<std::shared_ptr<windowsize::WindowSizeManager>()> sizes_;
    std::mutex mu_;
};

}  // namespace

shell::WindowOptions UpdateWindowOptions() {
    shell::WindowOptions o;
    o.name = std::string(kUpdaterWindow);
    o.title = "软件更新";
    o.url = "/#/updater";
    o.width = 520;
    // Used as they stand only when no size is remembered.
    o.height = 660;
    o.minWidth = 460;
    o.minHeight = 440;
    o.frameless = true;
    o.resizable = true;
    o.centred = true;
    o.background = shell::Rgba{255, 255, 255, 255};
    return o;
}

std::shared_ptr<controller::UpdateOpener> NewUpdateWindowOpener(
    std::function<std::shared_ptr<shell::App>()> app,
    std::function<std::shared_ptr<windowsize::WindowSizeManager>()> sizes) {
    return std::make_shared<UpdateWindowOpener>(std::move(app), std::move(sizes));
}

}  // namespace tellam::host
