#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/autostart/xdg_autostart.h"
#include "platform/shell/backend.h"

namespace tellam::platform::shell::gtk {

class GtkDialogs;
class GtkTray;
class GtkGlobalShortcuts;
class GtkOpener;
class GtkSelectionClipboard;
class GtkNativeWindow;

struct GtkOptions {
    // Lets the web inspector open (never in a shipped build).
    bool developerExtras = false;
};

// The desktop: GTK 3 on X11 with one WebKitGTK 4.1 web view per window.
// Pages and their assets come from the custom scheme "tellam://app/…" (the
// application's asset handler behind it); a page can navigate nowhere else.
// Page messages arrive through a script message handler with reply, events
// are pushed by evaluating JavaScript. Tray through libayatana-appindicator,
// global hotkeys through keybinder (XGrabKey), autostart through an XDG
// autostart entry. Every GTK call happens on the UI thread.
class GtkBackend final : public Backend {
public:
    ~GtkBackend() override;

    [[nodiscard]] Status Attach(BackendHost& host) override;
    [[nodiscard]] Result<std::unique_ptr<NativeWindow>> CreateNativeWindow(WindowCore& core,
                                                                         const WindowOptions& opts) override;
    [[nodiscard]] Status BeforeLoop() override;
    void AfterLoop() override;
    void RunLoop() override;
    void QuitLoop() override;
    void PushEvent(const Event& e) override;
    void ShowContextMenu(WindowCore& window, std::shared_ptr<Menu> menu, std::string data, Position at) override;
    Size ScreenSize() override;
    Dialogs& GetDialogs() override;
    Tray& GetTray() override;
    GlobalShortcuts& GetGlobalShortcuts() override;
    autostart::Autostart& GetAutostart() override;
    Opener& GetOpener() override;
    Clipboard& GetClipboard() override;

    BackendHost& Host() { return *host_; }
    WebKitWebContext* Context() { return context_; }
    const GtkOptions& Options() const { return opts_; }
    // The GTK window of an open window by name, for dialog parents; null if none.
    GtkWindow* ParentFor(const std::string& window);

private:
    friend Result<std::unique_ptr<Backend>> NewGtkBackend(GtkOptions opts);
    explicit GtkBackend(GtkOptions opts);
    static void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer self);
    void ServeScheme(WebKitURISchemeRequest* request);

    GtkOptions opts_;
    BackendHost* host_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    std::atomic<bool> drain_scheduled_{false};
    std::mutex drain_mu_;
    GSource* drain_source_ = nullptr;
    unsigned sigterm_source_ = 0;
    unsigned sigint_source_ = 0;
    std::vector<unsigned> log_handlers_;
    std::unique_ptr<GtkDialogs> dialogs_;
    std::unique_ptr<GtkTray> tray_;
    std::unique_ptr<GtkGlobalShortcuts> shortcuts_;
    std::unique_ptr<autostart::XdgAutostart> autostart_;
    std::unique_ptr<GtkOpener> opener_;
    std::unique_ptr<GtkSelectionClipboard> clipboard_;
};

// Opens the X display (GTK runs on X11 only, through XWayland under
// Wayland); fails when there is none. Call on the thread that will be the UI
// thread, before NewApp.
[[nodiscard]] Result<std::unique_ptr<Backend>> NewGtkBackend(GtkOptions opts = {});

// The origin pages are served from.
inline constexpr std::string_view kSchemeOrigin = "tellam://app";

}  // namespace tellam::platform::shell::gtk
