/*
 * Puts text on the desktop clipboard by hopping to the UI thread, and stores it at exit.
 */
#include "platform/shell/gtk/gtk_clipboard.h"

#include <gtk/gtk.h>

#include <string>

#include "platform/shell/gtk/gtk_backend.h"

namespace tellam::platform::shell::gtk {

Status GtkSelectionClipboard::SetText(std::string_view text) {
    const std::string copy(text);
    bool set = false;
    // The lambda borrows locals by reference, so this relies on Invoke not returning while it can
    // still run.
    const bool ran = backend_.Host().Ui().Invoke([&] {
        ::GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        if (cb == nullptr) return;
        gtk_clipboard_set_text(cb, copy.data(), static_cast<gint>(copy.size()));
        // Any target may be stored by a clipboard manager at exit.
        gtk_clipboard_set_can_store(cb, nullptr, 0);
        set = true;
    });
    // Tested first, because set is also false when the lambda never ran.
    if (!ran) return Fail("程序正在退出，无法写入剪贴板");
    if (!set) return Fail("无法打开系统剪贴板");
    return Ok();
}

// Makes no thread hop, so call it on the UI thread.
void GtkSelectionClipboard::Store() {
    if (::GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)) gtk_clipboard_store(cb);
}

}  // namespace tellam::platform::shell::gtk
