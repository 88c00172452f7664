#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/shell/global_shortcuts.h"

namespace tellam::platform::shell::gtk {

class GtkBackend;

// Global hotkeys through keybinder, which grabs the key on the X root window;
// a grab another client holds is reported as ErrShortcutTaken.
class GtkGlobalShortcuts final : public GlobalShortcuts {
public:
    explicit GtkGlobalShortcuts(GtkBackend& backend) : backend_(backend) {}
    ~GtkGlobalShortcuts() override;
    [[nodiscard]] Status Register(std::string accelerator, std::function<void()> action) override;
    [[nodiscard]] Status Unregister(std::string_view accelerator) override;
    std::vector<std::string> Registered() const override;
    void UnregisterAll();

private:
    static void OnKey(const char* keystring, void* self);
    GtkBackend& backend_;
    mutable std::mutex mu_;
    std::map<std::string, std::pair<std::string, std::function<void()>>> registered_;  // canonical → (gtk, action)
};

// The desktop's default handler through GIO (what xdg-open uses).

}  // namespace tellam::platform::shell::gtk
