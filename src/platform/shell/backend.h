#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "platform/autostart/autostart.h"
#include "platform/http/http.h"
#include "platform/shell/accelerator.h"
#include "platform/shell/page_message.h"
#include "platform/shell/app_options.h"
#include "platform/shell/clipboard.h"
#include "platform/shell/dialogs.h"
#include "platform/shell/event.h"
#include "platform/shell/global_shortcuts.h"
#include "platform/shell/log.h"
#include "platform/shell/menu.h"
#include "platform/shell/native_window.h"
#include "platform/shell/opener.h"
#include "platform/shell/tray.h"
#include "platform/shell/ui_dispatcher.h"
#include "platform/shell/window_core.h"

namespace tellam::platform::shell {

// Where both backends serve the page bridge script.
inline constexpr std::string_view kBridgeScriptPath = "/__tellam/bridge.js";

// What the application offers its backend. Implemented by App.
class BackendHost {
public:
    virtual ~BackendHost() = default;

    virtual UiDispatcher& Ui() = 0;
    // Runs a program callback on a worker thread; a throw goes to the panic handler.
    virtual void RunCallback(std::string context, std::function<void()> fn) = 0;
    // A message of a page's bridge script (see the page protocol in app.h);
    // `reply` is called exactly once, from any thread.
    virtual void HandlePageMessage(const std::string& window, PageMessage msg,
                                   std::function<void(AnswerJson)> reply) = 0;
    // The asset handler behind the middleware; runs on the calling thread.
    virtual void ServeAsset(const http::Request& req, http::Response& resp) = 0;
    // The page bridge script for one transport ("webkit" or "http").
    virtual std::string BridgeScript(std::string_view transport, std::string_view window, bool fileDrop) = 0;
    virtual void Log(LogLevel level, std::string_view message, const nlohmann::json& attrs = {}) = 0;
    // A key pressed in `window`; true when an application key binding took it.
    virtual bool DispatchKey(const Accelerator& acc, const std::string& window) = 0;
    virtual std::shared_ptr<WindowCore> FindWindow(std::string_view name) = 0;
    // Every open window, in creation order.
    virtual std::vector<std::shared_ptr<WindowCore>> OpenWindows() = 0;
    virtual void RequestQuit() = 0;
    virtual const AppOptions& Options() const = 0;
};

// A platform behind the application: the GTK desktop or the headless stand-in.
// Every method but PushEvent and the service getters is called on the UI thread.
class Backend {
public:
    virtual ~Backend() = default;

    [[nodiscard]] virtual Status Attach(BackendHost& host) = 0;
    [[nodiscard]] virtual Result<std::unique_ptr<NativeWindow>> CreateNativeWindow(WindowCore& core,
                                                                                 const WindowOptions& opts) = 0;
    // Just before and after the run loop (signal handling, servers).
    [[nodiscard]] virtual Status BeforeLoop() { return Ok(); }
    virtual void AfterLoop() {}
    virtual void RunLoop() = 0;
    virtual void QuitLoop() = 0;

    // Any thread, must not block: an event for every page.
    virtual void PushEvent(const Event& e) = 0;
    virtual void ShowContextMenu(WindowCore& window, std::shared_ptr<Menu> menu, std::string data, Position at) = 0;
    virtual void SetApplicationMenu(std::shared_ptr<Menu> /*menu*/) {}
    virtual Size ScreenSize() = 0;

    virtual Dialogs& GetDialogs() = 0;
    virtual Tray& GetTray() = 0;
    virtual GlobalShortcuts& GetGlobalShortcuts() = 0;
    virtual autostart::Autostart& GetAutostart() = 0;
    virtual Opener& GetOpener() = 0;
    virtual Clipboard& GetClipboard() = 0;
};

}  // namespace tellam::platform::shell
