/*
 * Declares the GTK side of NativeWindow. Commands come in through the overridden methods, and
 * toolkit events come back through static callbacks, which receive the object as their last
 * argument because GObject signals call plain C functions. The window refers to a WindowCore and a
 * GtkBackend it does not own, so both must outlive it.
 */
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "platform/shell/native_window.h"
#include "platform/shell/window_core.h"
#include "platform/shell/window_options.h"

namespace tellam::platform::shell::gtk {

// A forward declaration is enough, since this header only names the backend by reference.
class GtkBackend;

// One GtkWindow holding one WebKitWebView. Lives on the UI thread.
class GtkNativeWindow final : public NativeWindow {
public:
    GtkNativeWindow(WindowCore& core, GtkBackend& backend, const WindowOptions& opts);
    ~GtkNativeWindow() override;

    void Show() override;
    void Hide() override;
    void Focus() override;
    void Minimise() override;
    void Unminimise() override;
    void Maximise() override;
    void Unmaximise() override;
    void SetFullscreen(bool on) override;
    void SetTitle(const std::string& title) override;
    void SetSize(Size size) override;
    void SetMinSize(Size size) override;
    void SetMaxSize(Size size) override;
    void SetPosition(Position pos) override;
    void Centre() override;
    void LoadURL(const std::string& url) override;
    void Destroy() override;
    std::uint64_t NativeHandle() override;
    void StartDrag() override;
    std::vector<std::string> TakeDroppedPaths() override;

    // Evaluates `script` in the page.
    void RunScript(const std::string& script);
    void PopupMenu(GtkWidget* menu, Position at);

    // The member is a plain GtkWidget pointer, so the cast happens here; it starts null, and the
    // cast passes null through.
    GtkWindow* Widget() const { return GTK_WINDOW(window_); }
    WebKitWebView* View() const { return view_; }
    const std::string& Name() const { return core_.Name(); }
    // Read from the core on each call, so there is no second copy to keep in step.
    bool FileDrop() const { return core_.State().fileDrop; }

private:
    // In a GTK delete-event handler, TRUE keeps the window open and FALSE lets GTK go on to
    // destroy it.
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
    static void OnDestroy(GtkWidget*, gpointer self);
    static void OnShow(GtkWidget*, gpointer self);
    static void OnHide(GtkWidget*, gpointer self);
    static gboolean OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer self);
    static gboolean OnWindowState(GtkWidget*, GdkEventWindowState*, gpointer self);
    static gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer self);
    static gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer self);
    static gboolean OnKeyPress(GtkWidget*, GdkEventKey*, gpointer self);
    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self);
    static gboolean OnScriptMessage(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer self);
    static void OnDragData(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint, gpointer self);
    static void OnWebProcessGone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    void ApplyGeometry();

    WindowCore& core_;
    GtkBackend& backend_;
    // These raw pointers release nothing by themselves, so any reference held through them has to
    // be dropped explicitly.
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    GtkWidget* popup_ = nullptr;
    std::vector<std::string> dropped_;
    gint64 dropped_at_ = 0;
    // GLib source ids are greater than zero, which leaves 0 free to mean no timer.
    unsigned drop_timer_ = 0;
};

// Whether a URI belongs to the program's own origin.
bool IsOwnOrigin(std::string_view uri);

}  // namespace tellam::platform::shell::gtk
