#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/autostart/fake_autostart.h"
#include "platform/shell/backend.h"
#include "platform/shell/headless/fake_clipboard.h"
#include "platform/shell/headless/fake_dialogs.h"
#include "platform/shell/headless/fake_global_shortcuts.h"
#include "platform/shell/headless/fake_opener.h"
#include "platform/shell/headless/fake_tray.h"
#include "platform/shell/headless/http_bridge.h"
#include "platform/shell/headless/signal_pipe.h"

namespace tellam::platform::shell::headless {

struct HeadlessOptions {
    bool serveHttp = false;  // serve the pages and the bridge over HTTP while running
    // Test aid: the bridge takes answers for the file dialogs
    // (/bridge/test/dialogs). Only a test-only flag of the program sets it.
    bool scriptedDialogs = false;
    HttpBridgeOptions http{};
    Size screen{1920, 1080};
    std::size_t maxRecordedPushes = 1000;
};

// The shell without a display: windows are records whose state follows every
// call exactly as a window manager would let it (show, hide, minimise,
// maximise to the screen size and back, full screen, focus moving between
// windows); dialogs, tray, hotkeys, autostart and the desktop opener are
// recording fakes tests can script; the run loop serves the UI queue. With
// `serveHttp` the pages and their bridge are served on loopback (HttpBridge).
class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(HeadlessOptions opts = {});
    ~HeadlessBackend() override;

    // Backend
    [[nodiscard]] Status Attach(BackendHost& host) override;
    [[nodiscard]] Result<std::unique_ptr<NativeWindow>> CreateNativeWindow(WindowCore& core,
                                                                         const WindowOptions& opts) override;
    [[nodiscard]] Status BeforeLoop() override;
    void AfterLoop() override;
    void RunLoop() override;
    void QuitLoop() override;
    void PushEvent(const Event& e) override;
    void ShowContextMenu(WindowCore& window, std::shared_ptr<Menu> menu, std::string data, Position at) override;
    Size ScreenSize() override { return opts_.screen; }
    Dialogs& GetDialogs() override { return dialogs_; }
    Tray& GetTray() override { return *tray_; }
    GlobalShortcuts& GetGlobalShortcuts() override { return *shortcuts_; }
    autostart::Autostart& GetAutostart() override { return autostart_; }
    Opener& GetOpener() override { return opener_; }
    Clipboard& GetClipboard() override { return clipboard_; }

    // Scripting for tests
    FakeDialogs& DialogsFake() { return dialogs_; }
    FakeTray& TrayFake() { return *tray_; }
    FakeGlobalShortcuts& HotkeysFake() { return *shortcuts_; }
    autostart::FakeAutostart& AutostartFake() { return autostart_; }
    FakeOpener& OpenerFake() { return opener_; }
    FakeClipboard& ClipboardFake() { return clipboard_; }
    HttpBridge* Bridge() { return bridge_.get(); }

    // The operator closes the window (closing hooks may cancel); returns
    // whether it closed.
    bool SimulateUserClose(const std::string& window);
    // The page of the window finished loading its bridge.
    void SimulateRuntimeReady(const std::string& window);
    // Files dropped on a window that accepts drops.
    void SimulateFilesDropped(const std::string& window, FilesDropped drop);
    // A key pressed in a window; true when a key binding took it.
    bool SimulateKey(const std::string& window, const std::string& accelerator);
    // A page message from a window's bridge, answered synchronously.
    nlohmann::json SimulatePageMessage(const std::string& window, nlohmann::json msg);
    // The text of a message, read as the real backends read it.
    nlohmann::json SimulatePageText(const std::string& window, std::string_view text);

    // Events pushed to the pages, oldest first (bounded).
    std::vector<Event> PagePushes() const;

    struct ShownMenu {
        std::string window;
        std::shared_ptr<Menu> menu;
        std::string data;
        Position at;
    };
    std::optional<ShownMenu> LastContextMenu() const;
    // Chooses the item with this label in the last context menu shown.
    bool ClickContextMenuItem(const std::string& label);

    // Used by the headless windows.
    void MoveFocusTo(WindowCore* core);
    void Forget(WindowCore* core);
    BackendHost& Host() { return *host_; }

private:
    // Hands a message to the application and waits for its answer.
    nlohmann::json Answered(const std::string& window, PageMessage msg);
    // The file-dialogs aid of the bridge: what was asked, and new answers.
    nlohmann::json DialogsState() const;
    [[nodiscard]] Status QueueDialogAnswers(const nlohmann::json& body);
    // The context-menu aid of the bridge: the menu last shown, and a click.
    nlohmann::json ContextMenuState() const;
    nlohmann::json WindowsState() const;
    [[nodiscard]] Status ChooseContextMenuItem(const nlohmann::json& body);

    HeadlessOptions opts_;
    BackendHost* host_ = nullptr;

    FakeDialogs dialogs_;
    std::unique_ptr<FakeTray> tray_;
    std::unique_ptr<FakeGlobalShortcuts> shortcuts_;
    autostart::FakeAutostart autostart_;
    FakeOpener opener_;
    FakeClipboard clipboard_;
    std::unique_ptr<HttpBridge> bridge_;
    SignalPipe signals_;

    std::mutex loop_mu_;
    std::condition_variable loop_cv_;
    bool wake_ = false;
    bool quit_ = false;

    mutable std::mutex mu_;
    std::vector<Event> pushes_;
    std::optional<ShownMenu> last_menu_;
    std::uint64_t menus_shown_ = 0;  // how many context menus were shown
    WindowCore* focused_ = nullptr;
};

}  // namespace tellam::platform::shell::headless
