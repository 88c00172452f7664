#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "platform/shell/app_options.h"
#include "platform/shell/backend.h"
#include "platform/shell/event_bus.h"
#include "platform/shell/key_bindings.h"
#include "platform/shell/page_message.h"
#include "platform/shell/service_table.h"
#include "platform/shell/single_instance.h"
#include "platform/shell/ui_dispatcher.h"
#include "platform/shell/window.h"
#include "platform/shell/window_owner.h"
#include "platform/shell/worker_pool.h"

namespace tellam::platform::shell {

// A window asked for once the application has ended (or while it ends):
// nothing is wrong, the program is closing.
inline const Error ErrAppFinished = Error::New("应用已经退出");

// The window shell application: one per program, over a backend (GTK or
// headless). The desktop host reaches the desktop only through it.
//
// Threads. The thread that calls NewApp is the UI thread and must call Run.
// Everything else may be called from any thread: window and menu calls are
// carried out on the UI thread and waited for (at once when already on it);
// bound methods run on a pool of call threads, concurrently; event listeners,
// window hooks, menu, tray, hotkey and second-launch actions run on event
// threads. Program callbacks that throw are caught and handed to the panic
// handler; the shell goes on.
//
// Life. Bind services and create windows, then Run: it claims the single
// instance, or takes the one claimed before the application was made (a
// second launch hands over and Run fails with ErrAnotherInstance), runs the
// services' start-up hooks in binding order (a failing one ends the run with
// its error), emits kApplicationStarted, and
// runs the loop until Quit, SIGTERM or SIGINT. Then the shutdown hook and the
// services' shutdown hooks run (in reverse binding order), every window is
// destroyed without asking its closing hooks, and Run returns. After that,
// window handles do nothing and calls that need the UI thread return at once.
//
// Page protocol (both backends; the page side is the bridge script served at
// kBridgeScriptPath): messages {"type": …} with
//   call        {service, method, args}  → {"result": …} | {"error": {kind, message, cause}}
//   emit        {name, data}             → {"ok": true}  | {"error": …}; only names
//                                          registered with PageEmit::Yes pass
//   ready       {}                       → fires RuntimeReady of the window
//   window      {op}                     → show, hide, close, minimise, toggleMaximise, startDrag
//   contextmenu {menu, data, x, y}       → shows a registered row context menu
//   drop        {x, y, elementId, dropTarget, classList} → FilesDropped with the native paths
// Both backends read a message with ParsePageMessage: one nested deeper than
// kMaxPageMessageDepth is answered with a TypeError and goes no further.
class App : public std::enable_shared_from_this<App>, public BackendHost, public WindowOwner {
public:
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // --- run loop -------------------------------------------------------
    [[nodiscard]] Status Run();
    // Ends the run loop (from any thread).
    void Quit();
    // Queues `fn` for the UI thread without waiting.
    void Post(std::function<void()> fn);
    bool OnUiThread() const { return ui_.OnUiThread(); }
    // Test aid, from a thread of the test: returns once the UI queue and
    // every event listener have run what was given them, including what they
    // gave each other meanwhile. A test that checks that something did NOT
    // happen waits here instead of sleeping. Returns at once after the loop
    // has ended.
    void WaitIdle();
    bool Running() const { return running_.load(); }
    const AppOptions& Options() const override { return opts_; }

    // --- application events --------------------------------------------
    // Broadcasts to every listener and page, sender empty. Refused (and
    // logged) for a payload of the wrong registered type and for the shell's
    // own names.
    [[nodiscard]] Status Emit(std::string name, nlohmann::json data = nullptr);
    // The same with a sender: an event meant for or coming from one window.
    [[nodiscard]] Status EmitFrom(std::string sender, std::string name, nlohmann::json data = nullptr);
    ListenerId On(std::string name, std::function<void(const Event&)> listener);
    void Off(ListenerId id);
    EventRegistry& Events() { return bus_.Registry(); }

    // --- bound services ---------------------------------------------------
    [[nodiscard]] Status Bind(BoundService service);
    // Calls a bound method as a page would (for the program's own use and tests).
    std::expected<AnswerJson, CallError> Call(std::string_view service, std::string_view method,
                                                  const nlohmann::json& args, std::string window = {});

    // --- windows ----------------------------------------------------------
    // Fails for an empty name or the name of a window that is open.
    [[nodiscard]] Result<Window> CreateWindow(WindowOptions opts);
    std::optional<Window> WindowByName(std::string_view name);
    // Every open window, in the order they were created.
    std::vector<Window> Windows();
    // Runs for every window created from now on, on the UI thread, after the
    // window exists and before it is first shown (a place to hook its events).
    void OnWindowCreated(std::function<void(Window)> fn);

    // --- menus --------------------------------------------------------------
    // Sets the application menu and adds a key binding for every item
    // accelerator in it (bindings the menu no longer carries are the
    // caller's to remove; see KeyBindings).
    void SetApplicationMenu(std::shared_ptr<Menu> menu);
    std::shared_ptr<Menu> ApplicationMenu() const;
    KeyBindings& Bindings() { return bindings_; }
    // A row context menu pages attach to elements by name ("member-row-menu").
    [[nodiscard]] Status RegisterContextMenu(std::string name, std::shared_ptr<Menu> menu);
    std::shared_ptr<Menu> ContextMenu(std::string_view name) const;

    // --- desktop services ---------------------------------------------------
    Dialogs& GetDialogs() { return backend_->GetDialogs(); }
    Tray& GetTray() { return backend_->GetTray(); }
    GlobalShortcuts& GetGlobalShortcuts() { return backend_->GetGlobalShortcuts(); }
    autostart::Autostart& GetAutostart() { return backend_->GetAutostart(); }
    Opener& GetOpener() { return backend_->GetOpener(); }
    Clipboard& GetClipboard() { return backend_->GetClipboard(); }
    Size ScreenSize();

    // --- BackendHost (for the backends) --------------------------------------
    UiDispatcher& Ui() override { return ui_; }
    void RunCallback(std::string context, std::function<void()> fn) override;
    void HandlePageMessage(const std::string& window, PageMessage parsed,
                           std::function<void(AnswerJson)> reply) override;
    void ServeAsset(const http::Request& req, http::Response& resp) override;
    std::string BridgeScript(std::string_view transport, std::string_view window, bool fileDrop) override;
    void Log(LogLevel level, std::string_view message, const nlohmann::json& attrs = {}) override;
    bool DispatchKey(const Accelerator& acc, const std::string& window) override;
    std::shared_ptr<WindowCore> FindWindow(std::string_view name) override;
    std::vector<std::shared_ptr<WindowCore>> OpenWindows() override;
    void RequestQuit() override { Quit(); }

    // --- WindowOwner (for the windows) ---------------------------------------
    [[nodiscard]] Status EmitFromWindow(std::string sender, std::string name, nlohmann::json data) override {
        return EmitFrom(std::move(sender), std::move(name), std::move(data));
    }
    void WindowGone(WindowCore* core) override;

private:
    friend Result<std::shared_ptr<App>> NewApp(AppOptions opts, std::unique_ptr<Backend> backend);
    App(AppOptions opts, std::unique_ptr<Backend> backend);

    void Panic(const PanicInfo& info);
    void PushToPages(const Event& e);
    void Shutdown();
    void DestroyAllWindows();
    void HandleWindowOp(const std::shared_ptr<WindowCore>& core, const std::string& op);
    void HandleDrop(const std::shared_ptr<WindowCore>& core, const nlohmann::json& msg);

    AppOptions opts_;
    UiDispatcher ui_;
    WorkerPool calls_;
    WorkerPool events_;
    EventBus bus_;
    ServiceTable services_;
    KeyBindings bindings_;
    std::unique_ptr<Backend> backend_;
    std::stop_source stop_;
    std::atomic<bool> running_{false};
    std::atomic<bool> quit_requested_{false};
    std::atomic<bool> finished_{false};
    std::shared_ptr<SingleInstance> instance_;

    mutable std::mutex mu_;
    std::vector<std::shared_ptr<WindowCore>> windows_;  // open windows, creation order
    std::vector<std::function<void(Window)>> created_hooks_;
    std::shared_ptr<Menu> app_menu_;
    std::map<std::string, std::shared_ptr<Menu>, std::less<>> context_menus_;
};

// Builds the application over a backend and attaches the backend.
[[nodiscard]] Result<std::shared_ptr<App>> NewApp(AppOptions opts, std::unique_ptr<Backend> backend);

}  // namespace tellam::platform::shell
