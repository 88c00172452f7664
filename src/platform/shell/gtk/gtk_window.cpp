/*
 * Implements one native window: a GTK toplevel that holds a WebKit view for the program's own
 * pages. Commands act on GTK and record the wanted state in the WindowCore; the signal handlers
 * then record what really happened and fire window events. Page messages pass from OnScriptMessage
 * to the backend host, and their answers return through the UI queue. Navigation, new windows and
 * the context menu are filtered to keep pages within the program's origin. window_, view_ and
 * popup_ become null once GTK has destroyed the window, and content_ lives until the destructor.
 */
#include "platform/shell/gtk/gtk_window.h"

#include <algorithm>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/shell/gtk/gtk_backend.h"
#include "platform/shell/gtk/gtk_keys.h"
#include "platform/shell/gtk/gtk_x11.h"
#include "platform/shell/page_message.h"

namespace tellam::platform::shell::gtk {

namespace {

// How long native drop paths wait for the page's report of where they fell.
constexpr guint kDropWaitMs = 500;

// Either kind of JSON tree; an answer keeps its keys' order.
template <class Json>
std::string Dump(const Json& j) {
    // Writes compact JSON. Invalid UTF-8 is replaced instead of making dump throw, so a broken
    // string in an answer still produces a reply.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A page message's reply, answered later from any thread through the UI
// queue. The references are dropped on the UI thread only; a reply that
// never gets answered (the program is ending) is leaked rather than touched
// from a foreign thread.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
};

}  // namespace

// A matching prefix is not enough, because a longer host name could begin the same way. After the
// origin the address must end or go on with a path, query or fragment: origin + "/a" passes,
// origin + "x" does not.
bool IsOwnOrigin(std::string_view uri) {
    if (!uri.starts_with(kSchemeOrigin)) return false;
    auto rest = uri.substr(kSchemeOrigin.size());
    return rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#';
}

// Builds the window without showing it; that is left to Show. The view is already visible inside
// it and appears with it. Loading comes last, when the message and policy handlers are connected
// and can see the first page's requests.
GtkNativeWindow::GtkNativeWindow(WindowCore& core, GtkBackend& backend, const WindowOptions& opts)
    : core_(core), backend_(backend) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), opts.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), opts.width, opts.height);
    gtk_window_set_decorated(GTK_WINDOW(window_), !opts.frameless);
    gtk_window_set_resizable(GTK_WINDOW(window_), opts.resizable);
    gtk_window_set_role(GTK_WINDOW(window_), opts.name.c_str());
    ApplyGeometry();

    // This reference is our own and is released in the destructor; the view takes another for
    // itself.
    content_ = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content_, "tellam", nullptr);
    // The detail after "::" has to match the handler name registered above, or no message arrives.
    g_signal_connect(content_, "script-message-with-reply-received::tellam", G_CALLBACK(OnScriptMessage), this);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", backend_.Context(),
                                         "user-content-manager", content_, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, backend_.Options().developerExtras);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    // Forms and tables gain nothing from GL compositing, and each web process
    // would first start a GL driver (a software one where there is no GPU):
    // the larger part of a second at start-up on a shop's small machine.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // GdkRGBA channels run from 0 to 1, so a value of 51 becomes 0.2.
    GdkRGBA bg{opts.background.r / 255.0, opts.background.g / 255.0, opts.background.b / 255.0,
               opts.background.a / 255.0};
    webkit_web_view_set_background_color(view_, &bg);

    g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(OnContextMenu), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(OnWebProcessGone), this);
    if (opts.fileDrop) g_signal_connect(view_, "drag-data-received", G_CALLBACK(OnDragData), this);

    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(OnDestroy), this);
    g_signal_connect(window_, "show", G_CALLBACK(OnShow), this);
    g_signal_connect(window_, "hide", G_CALLBACK(OnHide), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(OnConfigure), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(OnWindowState), this);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(OnFocusIn), this);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(OnFocusOut), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKeyPress), this);

    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    if (!opts.deferLoad) LoadURL(opts.url);
}

// The timer goes first, as its callback holds a bare pointer to this object. Handlers are
// disconnected before the window is destroyed, so OnDestroy does not run on an object that is
// going away. If the window was destroyed earlier, the pointers are null and just content_ is left
// to release.
GtkNativeWindow::~GtkNativeWindow() {
    if (drop_timer_ != 0) g_source_remove(drop_timer_);
    if (popup_ != nullptr) gtk_widget_destroy(popup_);
    if (window_ != nullptr) {
        g_signal_handlers_disconnect_by_data(window_, this);
        if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
        gtk_widget_destroy(window_);
    }
    if (content_ != nullptr) {
        g_signal_handlers_disconnect_by_data(content_, this);
        g_object_unref(content_);
    }
}

// Hands the recorded size limits to GTK; a side of 0 or less has no limit. A minimum of 800x0
// becomes 800x1, and a maximum of 0x600 becomes G_MAXSHORT x 600. With no limits at all, hints
// stays 0 and clears those set before.
void GtkNativeWindow::ApplyGeometry() {
    WindowState s = core_.State();
    GdkGeometry g{};
    int hints = 0;
    if (s.minSize.width > 0 || s.minSize.height > 0) {
        g.min_width = std::max(s.minSize.width, 1);
        g.min_height = std::max(s.minSize.height, 1);
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (s.maxSize.width > 0 || s.maxSize.height > 0) {
        g.max_width = s.maxSize.width > 0 ? s.maxSize.width : G_MAXSHORT;
        g.max_height = s.maxSize.height > 0 ? s.maxSize.height : G_MAXSHORT;
        hints |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &g, static_cast<GdkWindowHints>(hints));
}

// --- commands ------------------------------------------------------------------

void GtkNativeWindow::Show() { gtk_widget_show(window_); }

void GtkNativeWindow::Hide() { gtk_widget_hide(window_); }

// Window managers compare the timestamp with the user's last activity to decide whether a window
// may take the focus, so a current server time is passed.
void GtkNativeWindow::Focus() {
    gtk_window_present_with_time(GTK_WINDOW(window_), X11ServerTime(gtk_widget_get_window(window_)));
}

void GtkNativeWindow::Minimise() {
    gtk_window_iconify(GTK_WINDOW(window_));
    // Recorded at once, though the window manager acts later; OnWindowState then overwrites this
    // with the real state. Unminimise, Maximise, Unmaximise and SetFullscreen work the same way.
    core_.Update([](WindowState& s) { s.minimised = true; });
}

void GtkNativeWindow::Unminimise() {
    gtk_window_deiconify(GTK_WINDOW(window_));
    core_.Update([](WindowState& s) { s.minimised = false; });
}

void GtkNativeWindow::Maximise() {
    gtk_window_maximize(GTK_WINDOW(window_));
    core_.Update([](WindowState& s) { s.maximised = true; });
}

void GtkNativeWindow::Unmaximise() {
    gtk_window_unmaximize(GTK_WINDOW(window_));
    core_.Update([](WindowState& s) { s.maximised = false; });
}

void GtkNativeWindow::SetFullscreen(bool on) {
    if (on) {
        gtk_window_fullscreen(GTK_WINDOW(window_));
    } else {
        gtk_window_unfullscreen(GTK_WINDOW(window_));
    }
    core_.Update([on](WindowState& s) { s.fullscreen = on; });
}

void GtkNativeWindow::SetTitle(const std::string& title) {
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
    core_.Update([&](WindowState& s) { s.title = title; });
}

// Clamps to the recorded limits, and the maximum is applied last, so it wins over a larger
// minimum. With a minimum of 400x300 and a maximum of 0x600, a request for 200x900 gives 400x600.
void GtkNativeWindow::SetSize(Size size) {
    WindowState s = core_.State();
    Size want{std::max(size.width, std::max(s.minSize.width, 1)), std::max(size.height, std::max(s.minSize.height, 1))};
    if (s.maxSize.width > 0) want.width = std::min(want.width, s.maxSize.width);
    if (s.maxSize.height > 0) want.height = std::min(want.height, s.maxSize.height);
    gtk_window_resize(GTK_WINDOW(window_), want.width, want.height);
    // The window manager confirms with a configure event; until then the
    // record holds what was asked for, so callers read back their own size.
    if (!s.maximised && !s.fullscreen) core_.Update([&](WindowState& st) { st.size = want; });
}

void GtkNativeWindow::SetMinSize(Size size) {
    // ApplyGeometry reads the limits back from the core, so the record has to change first.
    core_.Update([&](WindowState& s) { s.minSize = size; });
    ApplyGeometry();
}

void GtkNativeWindow::SetMaxSize(Size size) {
    core_.Update([&](WindowState& s) { s.maxSize = size; });
    ApplyGeometry();
}

void GtkNativeWindow::SetPosition(Position pos) {
    gtk_window_move(GTK_WINDOW(window_), pos.x, pos.y);
    // Holds the requested place until OnConfigure records where the window really ended up.
    core_.Update([&](WindowState& s) { s.position = pos; });
}

// Uses the monitor the window is on, then the primary one, then the first; with no monitor the
// window stays where it is.
void GtkNativeWindow::Centre() {
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkWindow* gw = gtk_widget_get_window(window_);
    GdkMonitor* monitor = gw != nullptr ? gdk_display_get_monitor_at_window(display, gw) : nullptr;
    if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    Size size = core_.State().size;
    // The work area leaves out panels and may not start at 0,0. For an area of 1920x1040 at 0,40
    // and a window of 800x600 this gives x = 560 and y = 40 + 220 = 260.
    SetPosition({area.x + (area.width - size.width) / 2, area.y + (area.height - size.height) / 2});
}

void GtkNativeWindow::LoadURL(const std::string& url) {
    // Everything loaded here is a path below the program's origin: "orders" becomes "/orders" and
    // an empty string "/". The record keeps the path without the origin.
    std::string path = url.empty() || url[0] != '/' ? "/" + url : url;
    webkit_web_view_load_uri(view_, (std::string(kSchemeOrigin) + path).c_str());
    core_.Update([&](WindowState& s) { s.url = path; });
}

void GtkNativeWindow::Destroy() {
    // OnDestroy sets window_ to null during this call, so a second Destroy does nothing.
    if (window_ != nullptr) gtk_widget_destroy(window_);  // "destroy" marks the core gone
}

std::uint64_t GtkNativeWindow::NativeHandle() {
    if (window_ == nullptr) return 0;
    // The X11 window exists only once the widget is realised, so this makes the handle available
    // even before the first Show.
    gtk_widget_realize(window_);
    return X11WindowId(gtk_widget_get_window(window_));
}

// Hands the move over to the window manager, as if the left button (1) had been pressed at the
// pointer's present position.
void GtkNativeWindow::StartDrag() {
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    gint x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, GDK_CURRENT_TIME);
}

// Hands the dropped paths over once and leaves the list empty. Stopping the timer keeps
// OnDragData's fallback from reporting the same drop a second time.
std::vector<std::string> GtkNativeWindow::TakeDroppedPaths() {
    if (drop_timer_ != 0) {
        g_source_remove(drop_timer_);
        drop_timer_ = 0;
    }
    return std::exchange(dropped_, {});
}

void GtkNativeWindow::RunScript(const std::string& script) {
    // With no callback passed, the script's result and its errors are not reported back.
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void GtkNativeWindow::PopupMenu(GtkWidget* menu, Position at) {
    // One row menu at a time; the last one goes with the next or with the window.
    if (popup_ != nullptr) gtk_widget_destroy(popup_);
    popup_ = menu;
    // Attaching sinks the floating reference of a freshly built menu, such as BuildMenu returns.
    gtk_menu_attach_to_widget(GTK_MENU(popup_), GTK_WIDGET(view_), nullptr);
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(view_));
    // A one-pixel rectangle in the view's coordinates; the menu's top left corner is placed on it.
    // An unrealised view has no GdkWindow to measure from, so the pointer's position is used
    // instead.
    GdkRectangle rect{at.x, at.y, 1, 1};
    if (gw != nullptr) {
        gtk_menu_popup_at_rect(GTK_MENU(popup_), gw, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    } else {
        gtk_menu_popup_at_pointer(GTK_MENU(popup_), nullptr);
    }
}

// --- signals ---------------------------------------------------------------------

gboolean GtkNativeWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    auto* w = static_cast<GtkNativeWindow*>(self);
    // TRUE keeps the window: a closing hook cancelled.
    return w->core_.RunClosingHooks() ? FALSE : TRUE;
}

// Runs for Destroy as well as for a close that OnDelete let through. The pointers are cleared
// before MarkGone, so code reached from there already finds the window gone, and the destructor
// later skips what GTK has destroyed.
void GtkNativeWindow::OnDestroy(GtkWidget*, gpointer self) {
    auto* w = static_cast<GtkNativeWindow*>(self);
    if (w->view_ != nullptr) g_signal_handlers_disconnect_by_data(w->view_, w);
    if (w->popup_ != nullptr) gtk_widget_destroy(w->popup_);
    w->window_ = nullptr;
    w->view_ = nullptr;
    w->popup_ = nullptr;
    w->core_.MarkGone();
}

void GtkNativeWindow::OnShow(GtkWidget*, gpointer self) {
    auto* w = static_cast<GtkNativeWindow*>(self);
    // The state changes before the event fires, so a listener that reads it sees the new value.
    w->core_.Update([](WindowState& s) { s.visible = true; });
    w->core_.Fire({WindowEventKind::Shown, w->Name(), {}, {}});
}

void GtkNativeWindow::OnHide(GtkWidget*, gpointer self) {
    auto* w = static_cast<GtkNativeWindow*>(self);
    w->core_.Update([](WindowState& s) {
        s.visible = false;
        // A hidden window cannot hold the focus, so the record drops it here without waiting for a
        // focus-out event.
        s.focused = false;
    });
    w->core_.Fire({WindowEventKind::Hidden, w->Name(), {}, {}});
}

// Arrives for moves as well as size changes. Both are recorded, but Resized fires only when the
// size differs from the recorded one.
gboolean GtkNativeWindow::OnConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer self) {
    auto* w = static_cast<GtkNativeWindow*>(self);
    gint width = 0, height = 0, x = 0, y = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    Size before;
    w->core_.Update([&](WindowState& s) {
        before = s.size;
        s.size = {width, height};
        s.position = {x, y};
    });
    if (before != Size{width, height}) w->core_.Fire({WindowEventKind::Resized, w->Name(), {width, height}, {}});
    return FALSE;
}

gboolean GtkNativeWindow::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* w = static_cast<GtkNativeWindow*>(self);
    auto st = event->new_window_state;
    // Takes all three flags from the new state, so changes made by the user or the window manager
    // are recorded along with our own commands.
    w->core_.Update([st](WindowState& s) {
        s.minimised = (st & GDK_WINDOW_STATE_ICONIFIED) != 0;
        s.maximised = (st & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        s.fullscreen = (st & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    });
    return FALSE;
}

gboolean GtkNativeWindow::OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer self) {
    auto* w = static_cast<GtkNativeWindow*>(self);
    w->core_.Update([](WindowState& s) { s.focused = true; });
    w->core_.Fire({WindowEventKind::Focus, w->Name(), {}, {}});
    return FALSE;
}

gboolean GtkNativeWindow::OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer self) {
    static_cast<GtkNativeWindow*>(self)->core_.Update([](WindowState& s) { s.focused = false; });
    return FALSE;
}

// Runs before GTK passes the key to the web view. TRUE for a handled shortcut keeps it from the
// page; FALSE, also for keys without a shell name, lets the page have it.
gboolean GtkNativeWindow::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* w = static_cast<GtkNativeWindow*>(self);
    auto acc = FromKeyEvent(event);
    if (!acc) return FALSE;
    return w->backend_.Host().DispatchKey(*acc, w->Name()) ? TRUE : FALSE;
}

gboolean GtkNativeWindow::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer self) {
    auto* w = static_cast<GtkNativeWindow*>(self);
    // Other decisions, such as those about responses, are left to WebKit's default handling.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string_view target = uri != nullptr ? uri : "";
    // A missing address became an empty string, which fails the origin check and is refused. A new
    // window is refused even for the program's own pages, because type has to be a navigation.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && IsOwnOrigin(target)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Pages never leave the program's own origin and never open windows of
    // their own; links out go through the Opener.
    w->backend_.Host().Log(LogLevel::Warn, "已拒绝页面打开程序以外的地址",
                           {{"window", w->Name()}, {"uri", std::string(target)}});
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

gboolean GtkNativeWindow::OnContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                        gpointer) {
    guint ctx = webkit_hit_test_result_get_context(hit);
    bool text = (ctx & (WEBKIT_HIT_TEST_RESULT_CONTEXT_EDITABLE | WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION)) != 0;
    if (!text) return TRUE;  // no browser menu over the program's pages
    // Over text keep copy and paste, drop what would browse or inspect.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    // Walks a copy, because removing an item changes the menu's own list. Separators and items
    // with other stock actions fall under default and are removed.
    for (GList* l = items; l != nullptr; l = l->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(l->data);
        switch (webkit_context_menu_item_get_stock_action(item)) {
            case WEBKIT_CONTEXT_MENU_ACTION_CUT:
            case WEBKIT_CONTEXT_MENU_ACTION_COPY:
            case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
            case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
            case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
            case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
            case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
            case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
            case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
            case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
            case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
                break;
            default:
                webkit_context_menu_remove(menu, item);
        }
    }
    g_list_free(items);
    // TRUE suppresses the menu, so one with no items left does not open.
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

// Reads the message, passes it to the host and returns before the answer is known. TRUE tells
// WebKit that the reply is taken care of, here or later.
gboolean GtkNativeWindow::OnScriptMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                          gpointer self) {
    auto* w = static_cast<GtkNativeWindow*>(self);
    if (w->view_ == nullptr) return FALSE;
    const char* current = webkit_web_view_get_uri(w->view_);
    // Checked for each message against the page now in the view; with no address yet, the message
    // is refused as well.
    if (current == nullptr || !IsOwnOrigin(current)) {
        webkit_script_message_reply_return_error_message(reply, "not allowed");
        return TRUE;
    }
    char* text = jsc_value_to_string(value);
    PageMessage msg = ParsePageMessage(text != nullptr ? text : "");
    g_free(text);
    // Both references outlast this handler: the reply so that it can be answered later, the
    // context so that the answer's value can be created in it.
    auto pending = std::make_shared<PendingReply>(PendingReply{webkit_script_message_reply_ref(reply),
                                                               JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))});
    BackendHost& host = w->backend_.Host();
    // Captures the host and the pending reply but not the window, which may be destroyed before
    // the answer comes. The posted block gives up both references, so this may be called at most
    // once for a message.
    host.HandlePageMessage(w->Name(), std::move(msg), [&host, pending](AnswerJson answer) {
        std::string body = Dump(answer);
        host.Ui().Post([pending, body = std::move(body)] {
            JSCValue* v = jsc_value_new_string(pending->context, body.c_str());
            webkit_script_message_reply_return_value(pending->reply, v);
            g_object_unref(v);
            webkit_script_message_reply_unref(pending->reply);
            g_object_unref(pending->context);
        });
    });
    return TRUE;
}

// Keeps the native paths of a drop, to be collected with TakeDroppedPaths.
void GtkNativeWindow::OnDragData(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
                                 gpointer self) {
    auto* w = static_cast<GtkNativeWindow*>(self);
    gchar** uris = gtk_selection_data_get_uris(data);
    if (uris == nullptr) return;
    std::vector<std::string> paths;
    for (gchar** u = uris; *u != nullptr; ++u) {
        // Addresses that are not local files give null and are skipped; a drop with none left
        // changes nothing.
        if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
            paths.emplace_back(path);
            g_free(path);
        }
    }
    g_strfreev(uris);
    if (paths.empty()) return;
    // A new drop replaces one not yet collected and starts the wait again, so there is at most one
    // timer.
    w->dropped_ = std::move(paths);
    if (w->drop_timer_ != 0) g_source_remove(w->drop_timer_);
    // The page normally reports where the files fell; if it does not, the
    // drop is still reported, without those details.
    w->drop_timer_ = g_timeout_add(
        kDropWaitMs,
        [](gpointer p) -> gboolean {
            auto* self = static_cast<GtkNativeWindow*>(p);
            // Returning G_SOURCE_REMOVE ends this source, so its id is cleared first; otherwise
            // the destructor or the next drop would try to remove a source that no longer exists.
            self->drop_timer_ = 0;
            FilesDropped drop;
            drop.paths = std::exchange(self->dropped_, {});
            if (!drop.paths.empty()) self->core_.Fire({WindowEventKind::FilesDropped, self->Name(), {}, std::move(drop)});
            return G_SOURCE_REMOVE;
        },
        w);
}

void GtkNativeWindow::OnWebProcessGone(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self) {
    auto* w = static_cast<GtkNativeWindow*>(self);
    w->backend_.Host().Log(LogLevel::Error, "页面进程意外结束，正在重新加载",
                           {{"window", w->Name()}, {"reason", static_cast<int>(reason)}});
    // Reloading makes WebKit start a new web process for the same address; whatever the page held
    // in memory is lost.
    webkit_web_view_reload(view);
}

}  // namespace tellam::platform::shell::gtk
