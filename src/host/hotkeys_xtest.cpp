// The boss key under a real X server: registered through the GTK backend
// (keybinder) once the application has started, and pressed with xdotool.
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "infra/session/session_manager.h"
#include "host/hotkeys.h"
#include "platform/shell/app.h"
#include "platform/shell/gtk/gtk_backend.h"
#include "platform/shell/testdata/test_support.h"
#include "testing/temp_dir.h"

namespace tellam::host {
namespace {

namespace shell = platform::shell;
using shell::testing::WaitFor;

constexpr auto kPatience = std::chrono::seconds(30);

bool Press(const char* keys) { return std::system((std::string("xdotool key ") + keys).c_str()) == 0; }

TEST(BossKeyXTest, PressedKeyTogglesTheMainWindow) {
    // The first key xdotool sends switches the server's keyboard to the XTEST
    // device, and GDK hears a new keymap: keybinder then drops its grabs and
    // takes them again, and a press the server handles in between goes to the
    // focused window. A key sent before this process opens the display makes
    // that switch happen while nothing is grabbed.
    ASSERT_TRUE(Press("shift"));
    tellam::testing::TempDir dir;
    auto cfg = infra::config::Config::Open(dir.path() / "config.yaml").value();
    cfg->Set(service::kBossKeyConfigKey, "ctrl+alt+h");
    auto log = infra::logger::NewDiscard();
    auto sessions = std::make_shared<infra::session::SessionManager>(log, std::filesystem::path());

    shell::AppOptions opts;
    opts.webviewDataDir = dir.path() / "webview";
    auto backend = shell::gtk::NewGtkBackend();
    ASSERT_TRUE(backend) << backend.error().Text();
    auto app = shell::NewApp(std::move(opts), std::move(*backend)).value();

    std::atomic<int> ensured{0};
    auto hotkeys = GlobalHotkeys::New();
    hotkeys->Init(app, sessions, cfg, log, [&] { ++ensured; });
    auto main = app->CreateWindow({.name = "main", .title = "主窗口", .width = 400, .height = 300, .hidden = false});
    ASSERT_TRUE(main);

    std::atomic<bool> started{false};
    app->On(std::string(shell::kApplicationStarted), [&](const shell::Event&) { started = true; });
    std::thread driver([&] {
        EXPECT_TRUE(WaitFor([&] { return started.load(); }, kPatience));
        EXPECT_TRUE(WaitFor([&] { return hotkeys->Items()[0].Registered; }, kPatience));
        EXPECT_TRUE(WaitFor([&] { return main->IsVisible(); }, kPatience));

        EXPECT_TRUE(Press("ctrl+alt+h"));
        EXPECT_TRUE(WaitFor([&] { return !main->IsVisible(); }, kPatience));

        EXPECT_TRUE(sessions->Set(infra::session::Session{7, "user", "店员", "cashier", {}}));
        EXPECT_TRUE(Press("ctrl+alt+h"));
        EXPECT_TRUE(WaitFor([&] { return ensured.load() == 1; }, kPatience));
        app->Quit();
    });
    auto st = app->Run();
    driver.join();
    EXPECT_TRUE(st) << st.error().Text();
}

}  // namespace
}  // namespace tellam::host
