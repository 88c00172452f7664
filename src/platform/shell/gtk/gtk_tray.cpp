#include "platform/shell/gtk/gtk_tray.h"

#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include "platform/fs/atomic_file.h"
#include "platform/shell/gtk/gtk_backend.h"
#include "platform/shell/gtk/gtk_menu.h"
#include "platform/shell/runtime_dir.h"

namespace tellam::platform::shell::gtk {

GtkTray::~GtkTray() {
    // The backend ends before the UI queue closes only in odd paths; the
    // indicator belongs to the UI thread, so it is dropped there or leaked.
    if (backend_.Host().Ui().OnUiThread()) RemoveOnUi();
}

void GtkTray::DropMenu() {
    if (menu_ == nullptr) return;
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
    menu_ = nullptr;
}

void GtkTray::RemoveOnUi() {
    if (indicator_ != nullptr) {
        app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
        g_signal_handlers_disconnect_by_data(indicator_, this);
        g_object_unref(indicator_);
        indicator_ = nullptr;
    }
    DropMenu();
    if (!icon_file_.empty()) {
        std::error_code ec;
        std::filesystem::remove(icon_file_, ec);
        icon_file_.clear();
    }
    connected_.store(false);
}

Status GtkTray::Set(TrayOptions opts) {
    // The indicator takes its icon from a file.
    auto dir = TL_TRY(RuntimeDir());
    std::string name = backend_.Host().Options().name;
    auto icon = dir / (name + "-tray-" + std::to_string(::getpid()) + ".png");
    TL_CHECK(fs::WriteFileAtomic(icon, opts.iconPng, fs::FileMode::Private));
    Status out = Ok();
    bool ran = backend_.Host().Ui().Invoke([&] {
        if (indicator_ == nullptr) {
            indicator_ = app_indicator_new(name.c_str(), "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
            g_signal_connect(indicator_, APP_INDICATOR_SIGNAL_CONNECTION_CHANGED,
                             G_CALLBACK(+[](AppIndicator*, gboolean connected, gpointer self) {
                                 static_cast<GtkTray*>(self)->connected_.store(connected != FALSE);
                             }),
                             this);
        }
        app_indicator_set_icon_full(indicator_, icon.c_str(), opts.tooltip.c_str());
        app_indicator_set_title(indicator_, opts.tooltip.c_str());
        BackendHost* host = &backend_.Host();
        Menu empty;
        GtkWidget* menu = BuildMenu(opts.menu ? *opts.menu : empty, [host](const std::shared_ptr<MenuItem>& item) {
            host->RunCallback("tray menu " + item->Label(), [item] { item->Activate({}); });
        });
        // Our own reference: the indicator drops its one when it is given the
        // next menu or goes away, and would take the menu with it.
        g_object_ref_sink(menu);
        // The old middle-button item is not in the new menu, which the
        // indicator would complain about while taking it.
        app_indicator_set_secondary_activate_target(indicator_, nullptr);
        app_indicator_set_menu(indicator_, GTK_MENU(menu));
        // The middle button activates the first item (which the indicator takes
        // only from the menu it already has).
        GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
        for (GList* l = children; l != nullptr; l = l->next) {
            if (!GTK_IS_SEPARATOR_MENU_ITEM(l->data)) {
                app_indicator_set_secondary_activate_target(indicator_, GTK_WIDGET(l->data));
                break;
            }
        }
        g_list_free(children);
        DropMenu();
        menu_ = menu;
        app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
        if (!icon_file_.empty() && icon_file_ != icon) {
            std::error_code ec;
            std::filesystem::remove(icon_file_, ec);
        }
        icon_file_ = icon;
    });
    if (!ran) return Fail("程序正在退出");
    return out;
}

void GtkTray::Remove() {
    backend_.Host().Ui().Invoke([this] { RemoveOnUi(); });
}

}  // namespace tellam::platform::shell::gtk
