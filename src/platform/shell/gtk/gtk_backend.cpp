/*
 * Connects the platform-neutral host to GTK, WebKitGTK and keybinder. Attach must come before the
 * other calls: it stores the host, creates the web context and the desktop services, and installs
 * the wake hook that turns queued UI work into sources of the main loop. BeforeLoop, RunLoop and
 * AfterLoop then follow in that order. Pages fetch their content through the tellam scheme, served
 * partly on a worker but finished on the UI thread, while events travel to them as scripts run
 * from the UI queue.
 */
#include "platform/shell/gtk/gtk_backend.h"

#include <glib-unix.h>
#include <keybinder.h>
#include <libsoup/soup.h>

#include <csignal>
#include <cstring>
#include <utility>

#include "platform/shell/gtk/gtk_dialogs.h"
#include "platform/shell/gtk/gtk_global_shortcuts.h"
#include "platform/shell/gtk/gtk_menu.h"
#include "platform/shell/gtk/gtk_clipboard.h"
#include "platform/shell/gtk/gtk_opener.h"
#include "platform/shell/gtk/gtk_tray.h"
#include "platform/shell/gtk/gtk_window.h"
#include "platform/shell/static_assets.h"

namespace tellam::platform::shell::gtk {

namespace {

// Invalid UTF-8 is replaced instead of making dump() throw, so one bad string in a payload cannot
// stop an event.
std::string Dump(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// The tray library warns on every start without a tray host; that is an
// ordinary state of the desktop, not something to print.
void QuietLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer host) {
    static_cast<BackendHost*>(host)->Log(LogLevel::Debug, "桌面组件提示",
                                         {{"domain", domain != nullptr ? domain : ""},
                                          {"level", static_cast<int>(level)},
                                          {"message", message != nullptr ? message : ""}});
}

// The destructor pairs these names with log_handlers_ by index, because GLib removes a handler by
// domain and id together. Keep the order in which Attach registers them.
constexpr const char* kQuietDomains[] = {"libayatana-appindicator", "LIBDBUSMENU-GLIB", "libayatana-ido"};

// Gives null for a null pointer or a window of another kind; callers test for it.
GtkNativeWindow* AsGtk(NativeWindow* n) { return dynamic_cast<GtkNativeWindow*>(n); }

}  // namespace

Result<std::unique_ptr<Backend>> NewGtkBackend(GtkOptions opts) {
    // The allowed backends must be set before GTK opens the display. Keybinder's key grabs work on
    // X11 only.
    gdk_set_allowed_backends("x11");
    // Unlike gtk_init, this reports a missing display instead of ending the process.
    if (!gtk_init_check(nullptr, nullptr)) return Fail("无法打开图形显示（需要 X11 显示）");
    return std::unique_ptr<Backend>(new GtkBackend(std::move(opts)));
}

GtkBackend::GtkBackend(GtkOptions opts) : opts_(std::move(opts)) {}

GtkBackend::~GtkBackend() {
    {
        std::lock_guard lock(drain_mu_);
        // A pending drain holds a raw pointer to this object. Destroying a source that has already
        // run is harmless, since our reference still keeps it allocated.
        if (drain_source_ != nullptr) {
            g_source_destroy(drain_source_);
            g_source_unref(drain_source_);
            drain_source_ = nullptr;
        }
    }
    // The loop counts stored handlers rather than domains, so a backend that was not attached
    // removes none.
    for (std::size_t i = 0; i < log_handlers_.size(); ++i) g_log_remove_handler(kQuietDomains[i], log_handlers_[i]);
    if (shortcuts_) shortcuts_->UnregisterAll();
    shortcuts_.reset();
    tray_.reset();
    if (context_ != nullptr) g_object_unref(context_);
}

Status GtkBackend::Attach(BackendHost& host) {
    // Kept as a plain pointer and used by later callbacks, so the host must outlive them.
    host_ = &host;
    keybinder_init();
    for (const char* domain : kQuietDomains) {
        log_handlers_.push_back(g_log_set_handler(
            domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE), QuietLog, host_));
    }
    const auto& dir = host.Options().webviewDataDir;
    // Without a directory WebKit picks its own default locations; with one, website data and cache
    // go to separate subfolders, data and cache.
    if (dir.empty()) {
        context_ = webkit_web_context_new();
    } else {
        WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
            "base-data-directory", (dir / "data").c_str(), "base-cache-directory", (dir / "cache").c_str(), nullptr);
        context_ = webkit_web_context_new_with_website_data_manager(data);
        // The context holds its own reference to the data manager.
        g_object_unref(data);
    }
    webkit_web_context_register_uri_scheme(context_, "tellam", &GtkBackend::OnSchemeRequest, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, "tellam");

    dialogs_ = std::make_unique<GtkDialogs>(*this);
    tray_ = std::make_unique<GtkTray>(*this);
    shortcuts_ = std::make_unique<GtkGlobalShortcuts>(*this);
    autostart_ = std::make_unique<autostart::XdgAutostart>(autostart::XdgAutostartOptions{
        .appName = host.Options().name, .displayName = host.Options().description});
    opener_ = std::make_unique<GtkOpener>();
    clipboard_ = std::make_unique<GtkSelectionClipboard>(*this);

    // One idle source at a time drains the UI queue; clearing the flag before
    // the drain lets work queued meanwhile schedule the next one. The source
    // is kept so that a backend going away takes its pending drain with it.
    host.Ui().SetWake([this] {
        // Only the first wake since the last drain creates a source: ten posts in a row lead to
        // one drain that handles them together.
        if (drain_scheduled_.exchange(true)) return;
        GSource* source = g_idle_source_new();
        // Idle sources start at a lower priority, where steady event or redraw traffic could keep
        // queued UI work waiting.
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(
            source,
            [](gpointer self) -> gboolean {
                auto* b = static_cast<GtkBackend*>(self);
                b->drain_scheduled_.store(false);
                b->host_->Ui().Drain();
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
        {
            std::lock_guard lock(drain_mu_);
            // Releases our reference to the previous source; the flag lets a new one be made only
            // after that one has begun to run.
            if (drain_source_ != nullptr) g_source_unref(drain_source_);
            drain_source_ = source;  // our reference
        }
        // Attached after it is stored: once attached it can run at once on the UI thread, and
        // another wake could then store its successor. The null context means GLib's default one,
        // which gtk_main runs.
        g_source_attach(source, nullptr);
    });
    return Ok();
}

Result<std::unique_ptr<NativeWindow>> GtkBackend::CreateNativeWindow(WindowCore& core, const WindowOptions& opts) {
    return std::unique_ptr<NativeWindow>(std::make_unique<GtkNativeWindow>(core, *this, opts));
}

Status GtkBackend::BeforeLoop() {
    if (host_->Options().handleSignals) {
        // GLib calls this from the main loop and not inside the signal handler, so logging and
        // locking are allowed here. Returning G_SOURCE_CONTINUE keeps the source, and so its id,
        // valid until AfterLoop removes it.
        auto on_signal = [](gpointer self) -> gboolean {
            auto* b = static_cast<GtkBackend*>(self);
            b->host_->Log(LogLevel::Info, "收到退出信号");
            b->host_->RequestQuit();
            return G_SOURCE_CONTINUE;
        };
        sigterm_source_ = g_unix_signal_add(SIGTERM, on_signal, this);
        sigint_source_ = g_unix_signal_add(SIGINT, on_signal, this);
    }
    return Ok();
}

void GtkBackend::AfterLoop() {
    for (unsigned* id : {&sigterm_source_, &sigint_source_}) {
        // GLib complains about removing an unknown id, so the id is tested here and zeroed
        // afterwards, which makes a second pass harmless.
        if (*id != 0) g_source_remove(*id);
        *id = 0;
    }
    if (dialogs_) dialogs_->EndAll();
    if (shortcuts_) shortcuts_->UnregisterAll();
    if (tray_) tray_->Remove();
    // The last text copied stays pasteable after the program ends.
    if (clipboard_) clipboard_->Store();
}

void GtkBackend::RunLoop() { gtk_main(); }

void GtkBackend::QuitLoop() {
    // An open dialog must not hold the quit up: it ends as cancelled and its
    // caller goes on to the stop steps with everybody else.
    if (dialogs_) dialogs_->EndAll();
    // gtk_main_quit is valid only while a loop runs, and it ends just the innermost one.
    if (gtk_main_level() > 0) gtk_main_quit();
}

void GtkBackend::PushEvent(const Event& e) {
    // JSON is also a valid script literal, so the event is pasted in as the argument. An event
    // "member-saved" with data true and no sender gives
    // window.__tellamDispatch({"data":true,"name":"member-saved","sender":""}). The test in front
    // makes a page without the dispatcher skip the event.
    std::string script = "window.__tellamDispatch && window.__tellamDispatch(" + Dump(ToJson(e)) + ");";
    host_->Ui().Post([this, script = std::move(script)] {
        // The windows are looked up when the task runs, so the event reaches those open then, not
        // those open when it was pushed. No window is left out on account of the sender.
        for (const auto& core : host_->OpenWindows()) {
            if (auto* n = AsGtk(core->Native())) n->RunScript(script);
        }
    });
}

void GtkBackend::ShowContextMenu(WindowCore& window, std::shared_ptr<Menu> menu, std::string data, Position at) {
    auto* n = AsGtk(window.Native());
    if (n == nullptr || !menu) return;
    std::string name = window.Name();
    BackendHost* host = host_;
    // The click handler captures the window's name instead of the window, which may be gone by the
    // time an item is chosen.
    GtkWidget* gmenu = BuildMenu(*menu, [host, name, data](const std::shared_ptr<MenuItem>& item) {
        MenuClick click{name, {{"contextMenuData", data}}};
        // The shared pointer to the item keeps it alive until the callback has run, even if the
        // menu is replaced meanwhile.
        host->RunCallback("context menu " + item->Label(), [item, click] { item->Activate(click); });
    });
    n->PopupMenu(gmenu, at);
}

Size GtkBackend::ScreenSize() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // X11 may have no primary monitor set; the first one then stands in, and with no monitor at
    // all the size is empty.
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return {};
    GdkRectangle r{};
    // GDK reports application pixels: a 3840x2160 monitor at scale 2 gives 1920x1080.
    gdk_monitor_get_geometry(monitor, &r);
    return {r.width, r.height};
}

// Null is an ordinary answer here, meaning no parent: the name is empty, no such window is open,
// or it has no GTK window. The pointer is borrowed from the window.
GtkWindow* GtkBackend::ParentFor(const std::string& window) {
    if (window.empty()) return nullptr;
    auto core = host_->FindWindow(window);
    if (!core) return nullptr;
    auto* n = AsGtk(core->Native());
    return n != nullptr ? n->Widget() : nullptr;
}

// The objects behind these accessors are created in Attach, so none of them may be called earlier.
Dialogs& GtkBackend::GetDialogs() { return *dialogs_; }
Tray& GtkBackend::GetTray() { return *tray_; }
GlobalShortcuts& GtkBackend::GetGlobalShortcuts() { return *shortcuts_; }
autostart::Autostart& GtkBackend::GetAutostart() { return *autostart_; }
Opener& GtkBackend::GetOpener() { return *opener_; }
Clipboard& GtkBackend::GetClipboard() { return *clipboard_; }

// --- the custom scheme ----------------------------------------------------------

void GtkBackend::OnSchemeRequest(WebKitURISchemeRequest* request, gpointer self) {
    // WebKit needs a plain C callback; self is the backend pointer given at registration.
    static_cast<GtkBackend*>(self)->ServeScheme(request);
}

void GtkBackend::ServeScheme(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
    if (parsed == nullptr || g_strcmp0(g_uri_get_host(parsed), "app") != 0) {
        if (parsed != nullptr) g_uri_unref(parsed);
        GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, err);
        g_error_free(err);
        return;
    }
    http::Request req;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    req.method = method != nullptr ? method : "GET";
    req.path = g_uri_get_path(parsed);
    if (req.path.empty()) req.path = "/";
    if (const char* q = g_uri_get_query(parsed)) req.query = q;
    g_uri_unref(parsed);
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer out) {
                static_cast<http::Request*>(out)->headers.emplace(name, value);
            },
            &req);
    }
    if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
        char buf[8192];
        gssize n = 0;
        // The body is read in full here, since the worker that serves the asset must not touch the
        // request. A read may return fewer bytes than asked for; the loop goes on until it gets
        // zero or an error.
        while ((n = g_input_stream_read(body, buf, sizeof buf, nullptr, nullptr)) > 0) {
            req.body.append(buf, static_cast<std::size_t>(n));
        }
        g_object_unref(body);
    }

    // Captures nothing, so it can be copied into the worker's task; both uses call it on the UI
    // thread.
    auto finish = [](WebKitURISchemeRequest* r, const http::Response& resp) {
        std::string type = resp.Header("Content-Type").value_or("application/octet-stream");
        // g_bytes_new copies the body, so the response object may go away while WebKit is still
        // reading the stream.
        GBytes* bytes = g_bytes_new(resp.body.data(), resp.body.size());
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        WebKitURISchemeResponse* out = webkit_uri_scheme_response_new(stream, static_cast<gint64>(resp.body.size()));
        webkit_uri_scheme_response_set_status(out, static_cast<guint>(resp.status), nullptr);
        // Headers set here replace the separately set content type, so it
        // travels among them.
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        for (const auto& [k, v] : resp.headers) {
            // The length already travels with the stream, so a Content-Length from the handler is
            // left out.
            if (g_ascii_strcasecmp(k.c_str(), "Content-Length") != 0) soup_message_headers_append(headers, k.c_str(), v.c_str());
        }
        if (!resp.Header("Content-Type")) soup_message_headers_append(headers, "Content-Type", type.c_str());
        // The response takes ownership of the headers, which is why they are not released below
        // with the other objects.
        webkit_uri_scheme_response_set_http_headers(out, headers);
        webkit_uri_scheme_response_set_content_type(out, type.c_str());
        webkit_uri_scheme_request_finish_with_response(r, out);
        g_object_unref(out);
        g_object_unref(stream);
        g_bytes_unref(bytes);
    };

    std::string decoded;
    // Compared in decoded form, so an escaped spelling of the bridge path matches too. An
    // undecodable path goes on to the assets with its original text.
    if (PercentDecode(req.path, decoded) && decoded == kBridgeScriptPath) {
        std::string window;
        bool fileDrop = false;
        WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
        for (const auto& core : host_->OpenWindows()) {
            auto* n = AsGtk(core->Native());
            // The script is built for the window whose view asked. If none matches, the name stays
            // empty and file drop stays off.
            if (n != nullptr && n->View() == view) {
                window = n->Name();
                fileDrop = n->FileDrop();
            }
        }
        http::Response resp;
        resp.SetHeader("Content-Type", "text/javascript; charset=utf-8");
        // The script differs from window to window, so a cached copy could give one window the
        // name of another.
        resp.SetHeader("Cache-Control", "no-store");
        resp.body = host_->BridgeScript("webkit", window, fileDrop);
        finish(request, resp);
        return;
    }
    // Assets may read files: serve them off the UI thread and finish there.
    // The request is WebKit's and must never be touched off the UI thread,
    // its last reference least of all: dropped on a worker, it would take
    // WebKit's own objects down on that thread while the UI thread still
    // uses them.
    g_object_ref(request);
    host_->RunCallback("asset request", [this, request, req = std::move(req), finish] {
        auto resp = std::make_shared<http::Response>();
        host_->ServeAsset(req, *resp);
        // A HEAD answer keeps its status and headers but carries no body.
        if (req.method == "HEAD") resp->body.clear();
        // After the loop the request is dropped with its view.
        host_->Ui().Invoke([&] {
            finish(request, *resp);
            g_object_unref(request);
        });
    });
}

}  // namespace tellam::platform::shell::gtk
