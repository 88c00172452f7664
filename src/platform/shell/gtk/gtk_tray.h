#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <filesystem>

#include "platform/shell/tray.h"

typedef struct _AppIndicator AppIndicator;

namespace tellam::platform::shell::gtk {

class GtkBackend;

// The tray icon through libayatana-appindicator. Without a tray host the
// indicator simply is not seen; HostConnected says whether one shows it.
// An indicator opens its menu on click; the middle button activates the
// first item, which is where the program puts the way back to its window.
class GtkTray final : public Tray {
public:
    explicit GtkTray(GtkBackend& backend) : backend_(backend) {}
    ~GtkTray() override;
    [[nodiscard]] Status Set(TrayOptions opts) override;
    void Remove() override;
    bool HostConnected() const override { return connected_.load(); }

private:
    void RemoveOnUi();
    void DropMenu();
    GtkBackend& backend_;
    AppIndicator* indicator_ = nullptr;
    GtkWidget* menu_ = nullptr;
    std::filesystem::path icon_file_;
    std::atomic<bool> connected_{false};
};

// Global hotkeys through keybinder, which grabs the key on the X root window;
// a grab another client holds is reported as ErrShortcutTaken.

}  // namespace tellam::platform::shell::gtk
