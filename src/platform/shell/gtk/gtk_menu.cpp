/*
 * Turns a Menu into GTK widgets, going down into submenus. Text items get their label, enabled
 * state and accelerator text, plus a heap-allocated Activation that carries the item and callback
 * to OnActivate. That record belongs to the signal connection, so it lives as long as the menu
 * item can fire.
 */
#include "platform/shell/gtk/gtk_menu.h"

#include "platform/shell/gtk/gtk_keys.h"

namespace tellam::platform::shell::gtk {

namespace {

struct Activation {
    std::shared_ptr<MenuItem> item;
    std::function<void(const std::shared_ptr<MenuItem>&)> fn;
};

void OnActivate(GtkMenuItem*, gpointer data) {
    auto* a = static_cast<Activation*>(data);
    a->fn(a->item);
}

// GLib calls this when the connection's closure is released, for instance when the menu item is
// destroyed.
void FreeActivation(gpointer data, GClosure*) { delete static_cast<Activation*>(data); }

}  // namespace

std::string MnemonicLabel(const std::string& label) {
    std::string out;
    for (std::size_t i = 0; i < label.size(); ++i) {
        char c = label[i];
        if (c == '_') {
            out += "__";
        } else if (c == '&' && i + 1 < label.size() && label[i + 1] == '&') {
            out += '&';
            // Skips the second "&" of the pair: "R&&D_1" becomes "R&D__1", and "&&&S" becomes
            // "&_S".
            ++i;
        } else if (c == '&') {
            out += '_';
        } else {
            out += c;
        }
    }
    return out;
}

GtkWidget* BuildMenu(const Menu& menu, const std::function<void(const std::shared_ptr<MenuItem>&)>& on_activate) {
    GtkWidget* gmenu = gtk_menu_new();
    for (const auto& item : menu.Items()) {
        GtkWidget* w = nullptr;
        switch (item->GetKind()) {
            case MenuItem::Kind::Separator:
                w = gtk_separator_menu_item_new();
                break;
            case MenuItem::Kind::Submenu:
                w = gtk_menu_item_new_with_mnemonic(MnemonicLabel(item->Label()).c_str());
                // The submenu gets the same callback; the item that opens it has no activation of
                // its own.
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), BuildMenu(*item->GetSubmenu(), on_activate));
                break;
            case MenuItem::Kind::Text: {
                w = gtk_menu_item_new_with_mnemonic(MnemonicLabel(item->Label()).c_str());
                gtk_widget_set_sensitive(w, item->Enabled());
                // Text that does not parse as an accelerator leaves the item without one; the item
                // still works.
                if (auto acc = ParseAccelerator(item->AcceleratorText())) {
                    guint key = 0;
                    GdkModifierType mods{};
                    gtk_accelerator_parse(ToGtkAccelerator(*acc).c_str(), &key, &mods);
                    GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
                    if (GTK_IS_ACCEL_LABEL(child)) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), key, mods);
                }
                g_signal_connect_data(w, "activate", G_CALLBACK(OnActivate), new Activation{item, on_activate},
                                      FreeActivation, static_cast<GConnectFlags>(0));
                break;
            }
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(gmenu), w);
    }
    // GTK widgets start hidden, so without this the menu would open with no items.
    gtk_widget_show_all(gmenu);
    return gmenu;
}

}  // namespace tellam::platform::shell::gtk
