// The GTK backend under a real X server (Xvfb with a window manager).
#include "platform/shell/gtk/gtk_backend.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>

#include <gtest/gtest.h>

#include "embedded/shell_test_pages.h"
#include "platform/shell/app.h"
#include "platform/shell/gtk/gtk_opener.h"
#include "platform/shell/gtk/gtk_window.h"
#include "platform/shell/static_assets.h"
#include "platform/shell/testdata/test_support.h"
#include "testing/temp_dir.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace tellam::platform::shell::gtk {
namespace {

using shell::testing::Echo;
using shell::testing::WaitFor;

constexpr auto kPatience = std::chrono::seconds(30);

// Events the page emits, collected by name.
class Inbox {
public:
    void Put(const Event& e) {
        std::lock_guard lock(mu_);
        events_.push_back(e);
        cv_.notify_all();
    }
    // Waits for the first event of that name (and matching `pred`).
    std::optional<Event> Take(const std::string& name,
                              const std::function<bool(const Event&)>& pred = [](const Event&) { return true; },
                              std::chrono::seconds patience = kPatience) {
        std::unique_lock lock(mu_);
        std::optional<Event> found;
        cv_.wait_for(lock, patience, [&] {
            for (const auto& e : events_) {
                if (e.name == name && pred(e)) {
                    found = e;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Event> events_;
};

// A GTK application on the test thread (the UI thread), with a driver thread
// that plays the part of bound methods and background tasks and ends the run.
class GtkAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry = std::make_shared<EventRegistry>();
        for (const char* name : {"test-rendered", "test-echo", "test-rejected"}) {
            ASSERT_TRUE(registry->Register(name, EventType::Object(), PageEmit::Yes));
        }
        ASSERT_TRUE(registry->Register("test-push", EventType::Object(), PageEmit::No));
        ASSERT_TRUE(registry->Register("session-changed", EventType::Object(), PageEmit::No));
    }

    std::shared_ptr<App> Make(AppOptions opts = {}) {
        opts.events = registry;
        opts.assets = NewStaticAssets(embedded::kShellTestPages);
        opts.webviewDataDir = data.path();
        opts.log = rec.Log();
        opts.panic = rec.Panic();
        auto backend = NewGtkBackend();
        EXPECT_TRUE(backend) << backend.error().Text();
        auto app = NewApp(std::move(opts), std::move(*backend));
        EXPECT_TRUE(app);
        for (const char* name : {"test-rendered", "test-echo", "test-rejected"}) {
            (*app)->On(name, [this](const Event& e) { inbox.Put(e); });
        }
        return *app;
    }

    // Runs the loop here while `driver` runs on its own thread; the run ends
    // when the driver returns.
    void RunWith(App& app, const std::function<void()>& driver) {
        std::thread t([&] {
            driver();
            app.Quit();
        });
        auto st = app.Run();
        t.join();
        EXPECT_TRUE(st) << st.error().Text();
    }

    std::shared_ptr<EventRegistry> registry;
    ::tellam::testing::TempDir data;
    shell::testing::Recorder rec;
    Inbox inbox;
    Echo echo;
};

TEST_F(GtkAppTest, PageCallsABoundServiceAndHearsEvents) {
    auto app = Make();
    ASSERT_TRUE(app->Bind(echo.Service()));
    std::atomic<int> ready{0};
    auto w = app->CreateWindow({.name = "main", .title = "测试", .width = 640, .height = 480, .centred = true,
                                .hidden = false, .frameless = true, .url = "/#/?word=你好"})
                 .value();
    w.On(WindowEventKind::RuntimeReady, [&](const WindowEvent&) { ++ready; });
    RunWith(*app, [&] {
        auto rendered = inbox.Take("test-rendered");
        ASSERT_TRUE(rendered) << "the page never rendered an answer";
        EXPECT_EQ(rendered->data["text"], "pong:你好");
        EXPECT_EQ(rendered->data["window"], "main");
        EXPECT_EQ(rendered->sender, "main");
        EXPECT_EQ(ready.load(), 1);

        auto type_error = inbox.Take("test-rejected", [](const Event& e) { return e.data["kind"] == "TypeError"; });
        ASSERT_TRUE(type_error);
        EXPECT_EQ(type_error->data["message"], "Echo.Ping 需要 1 个参数，收到 0 个");
        auto runtime = inbox.Take("test-rejected", [](const Event& e) { return e.data["kind"] == "RuntimeError"; });
        ASSERT_TRUE(runtime);
        EXPECT_EQ(runtime->data["message"], "坏了");
        EXPECT_EQ(runtime->data["cause"]["errors"][0]["message"], "坏了");
        // A page cannot emit what the program alone emits.
        auto refused = inbox.Take("test-rejected", [](const Event& e) { return e.data.contains("emit"); });
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->data["kind"], "EventRefused");

        ASSERT_TRUE(app->EmitFrom("w7", "test-push", {{"n", 1}}));
        auto echoed = inbox.Take("test-echo");
        ASSERT_TRUE(echoed) << "the pushed event never reached the page";
        EXPECT_EQ(echoed->data["data"], (nlohmann::json{{"n", 1}}));
        EXPECT_EQ(echoed->data["sender"], "w7");

        EXPECT_TRUE(w.IsVisible());
        EXPECT_NE(w.NativeHandle(), 0u);
        EXPECT_TRUE(w.IsFrameless());
        w.Close();
        EXPECT_FALSE(w.Exists());
        // The handle of the closed window stays harmless.
        w.Show();
        w.SetSize(100, 100);
        w.Focus();
        EXPECT_EQ(w.NativeHandle(), 0u);
        EXPECT_FALSE(w.IsVisible());
        EXPECT_FALSE(app->WindowByName("main"));
    });
    EXPECT_EQ(rec.PanicCount(), 0u);
}

TEST_F(GtkAppTest, APageCallAsLargeAsTheLargestPictureIsAnswered) {
    auto app = Make();
    ASSERT_TRUE(app->Bind(echo.Service()));
    constexpr int64_t kSize = 32 * 1024 * 1024;
    auto w = app->CreateWindow({.name = "main", .width = 320, .height = 240,
                                .url = "/#/?big=" + std::to_string(kSize)});
    ASSERT_TRUE(w);
    RunWith(*app, [&] {
        // 32 MiB built, posted, decoded and answered takes minutes on a
        // loaded machine.
        auto rendered = inbox.Take("test-rendered", [](const Event&) { return true; }, std::chrono::minutes(5));
        ASSERT_TRUE(rendered) << "the page's large call was never answered";
        EXPECT_EQ(rendered->data["size"], kSize);
    });
    EXPECT_EQ(rec.PanicCount(), 0u);
}

TEST_F(GtkAppTest, WindowStateAndClosingHooksUnderAWindowManager) {
    auto app = Make();
    auto w = app->CreateWindow({.name = "main", .width = 500, .height = 400, .minWidth = 300, .minHeight = 200})
                 .value();
    std::atomic<int> shown{0}, hidden{0}, closing{0};
    std::mutex mu;
    Size last_resized;
    w.On(WindowEventKind::Shown, [&](const WindowEvent&) { ++shown; });
    w.On(WindowEventKind::Resized, [&](const WindowEvent& e) {
        std::lock_guard lock(mu);
        last_resized = e.size;
    });
    w.On(WindowEventKind::Hidden, [&](const WindowEvent&) { ++hidden; });
    w.OnClosing([&](ClosingEvent& e) {
        ++closing;
        e.Cancel();
        w.Hide();  // on the UI thread: runs at once
    });
    RunWith(*app, [&] {
        EXPECT_FALSE(w.IsVisible());
        w.Show();
        EXPECT_TRUE(w.IsVisible());
        EXPECT_TRUE(WaitFor([&] { return shown.load() == 1; }));
        // The window manager has the last word on the size (matchbox fills
        // the screen); the record follows what it configured.
        w.SetSize(700, 500);
        EXPECT_TRUE(WaitFor([&] {
            std::lock_guard lock(mu);
            return last_resized.width > 0 && w.GetSize() == last_resized;
        }));
        w.Close();  // cancelled by the hook, which hides instead
        EXPECT_EQ(closing.load(), 1);
        EXPECT_TRUE(w.Exists());
        EXPECT_FALSE(w.IsVisible());
        EXPECT_TRUE(WaitFor([&] { return hidden.load() == 1; }));
        EXPECT_EQ(app->ScreenSize(), (Size{1280, 1024}));
    });
}

// Holds a key grab from another X client, as another program would.
class ForeignGrab {
public:
    ForeignGrab(KeySym sym, unsigned mods) : display_(XOpenDisplay(nullptr)), mods_(mods) {
        code_ = XKeysymToKeycode(display_, sym);
        XGrabKey(display_, code_, mods_, DefaultRootWindow(display_), True, GrabModeAsync, GrabModeAsync);
        XSync(display_, False);
    }
    ~ForeignGrab() {
        XUngrabKey(display_, code_, mods_, DefaultRootWindow(display_));
        XCloseDisplay(display_);
    }

private:
    Display* display_;
    unsigned mods_;
    KeyCode code_ = 0;
};

void PressKeys(std::initializer_list<KeySym> syms) {
    Display* d = XOpenDisplay(nullptr);
    for (KeySym s : syms) XTestFakeKeyEvent(d, XKeysymToKeycode(d, s), True, 0);
    for (auto it = std::rbegin(syms); it != std::rend(syms); ++it) XTestFakeKeyEvent(d, XKeysymToKeycode(d, *it), False, 0);
    XFlush(d);
    XCloseDisplay(d);
}

// The title of the window that has the focus, as the window manager says.
std::string ActiveWindowTitle() {
    std::string out;
    FILE* p = ::popen("xdotool getactivewindow getwindowname 2>/dev/null", "r");
    if (p == nullptr) return out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    ::pclose(p);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Types each key in turn, as an operator would.
void TypeKeys(std::initializer_list<KeySym> syms) {
    Display* d = XOpenDisplay(nullptr);
    for (KeySym s : syms) {
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, s), True, 0);
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, s), False, 0);
    }
    XFlush(d);
    XCloseDisplay(d);
}

// Counts the criticals GTK, GDK and GObject report while it lives.
class CriticalCount {
public:
    CriticalCount() {
        for (const char* domain : kDomains) {
            handlers_.push_back(g_log_set_handler(
                domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                [](const gchar* domain, GLogLevelFlags, const gchar* message, gpointer self) {
                    auto* c = static_cast<CriticalCount*>(self);
                    std::lock_guard lock(c->mu_);
                    c->seen_.push_back(std::string(domain) + ": " + message);
                },
                this));
        }
    }
    ~CriticalCount() {
        for (std::size_t i = 0; i < handlers_.size(); ++i) g_log_remove_handler(kDomains[i], handlers_[i]);
    }
    std::vector<std::string> Seen() {
        std::lock_guard lock(mu_);
        return seen_;
    }

private:
    static constexpr const char* kDomains[] = {"Gtk", "Gdk", "GLib-GObject", "GLib"};
    std::vector<guint> handlers_;
    std::mutex mu_;
    std::vector<std::string> seen_;
};

// The main window and the spare popup are created hidden and shown by their
// page once it has loaded, so a hidden window must load its page.
TEST_F(GtkAppTest, AHiddenWindowLoadsItsPageWhichShowsIt) {
    auto app = Make();
    ASSERT_TRUE(app->Bind(echo.Service()));
    std::atomic<int> ready{0};
    auto w = app->CreateWindow({.name = "login", .width = 400, .height = 440, .url = "/#/?show=1"}).value();
    w.On(WindowEventKind::RuntimeReady, [&](const WindowEvent&) { ++ready; });
    EXPECT_FALSE(w.IsVisible());
    RunWith(*app, [&] {
        EXPECT_TRUE(WaitFor([&] { return ready.load() == 1; }, kPatience));
        EXPECT_TRUE(WaitFor([&] { return w.IsVisible(); }, kPatience));
        ASSERT_TRUE(inbox.Take("test-rendered"));
    });
}

TEST_F(GtkAppTest, SigtermEndsTheRunAndTheShutdownHookRuns) {
    std::atomic<bool> shut{false};
    AppOptions opts;
    opts.onShutdown = [&] { shut = true; };
    auto app = Make(std::move(opts));
    // The signal handler is in place once the application says it started;
    // a signal before that would end the test process itself.
    std::atomic<bool> started{false};
    app->On(std::string(kApplicationStarted), [&](const Event&) { started = true; });
    RunWith(*app, [&] {
        ASSERT_TRUE(WaitFor([&] { return started.load(); }, kPatience));
        ::kill(::getpid(), SIGTERM);
        EXPECT_TRUE(WaitFor([&] { return !app->Running(); }, kPatience));
    });
    EXPECT_TRUE(shut.load());
}

// The operator presses Escape: the file dialog reports a cancel, the message
// dialog its cancel button.
TEST_F(GtkAppTest, DialogsReportACancel) {
    auto app = Make();
    auto parent = app->CreateWindow({.name = "main", .hidden = false}).value();
    RunWith(*app, [&] {
        // Escape goes once the dialog has the focus, not after a guess at
        // how long it takes to come up; it goes anyway after the deadline,
        // so that a dialog that never got the focus cannot hang the test.
        auto escape_when_focused = [](std::string title) {
            return std::thread([title] {
                EXPECT_TRUE(WaitFor([&] { return ActiveWindowTitle() == title; }, kPatience)) << title;
                PressKeys({XK_Escape});
            });
        };
        auto presser = escape_when_focused("导入会员");
        auto file = app->GetDialogs().OpenFile({.title = "导入会员", .window = "main"});
        presser.join();
        ASSERT_FALSE(file);
        EXPECT_TRUE(file.error().Is(ErrDialogCancelled));
        presser = escape_when_focused("确认");
        auto answer = app->GetDialogs().Message({.kind = MessageKind::Question, .title = "确认", .message = "删除吗？",
                                                 .buttons = {"删除", "取消"}, .cancelButton = "取消", .window = "main"});
        presser.join();
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, "取消");
    });
}

TEST_F(GtkAppTest, ClipboardTakesTextFromAnyThread) {
    auto app = Make();
    RunWith(*app, [&] {
        for (std::string text : {"wx_abc", "会员小王 本次消费 30.00 元"}) {
            ASSERT_TRUE(app->GetClipboard().SetText(text));
            std::string pasted;
            app->Ui().Invoke([&] {
                gchar* got = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
                if (got != nullptr) pasted = got;
                g_free(got);
            });
            EXPECT_EQ(pasted, text);
        }
    });
}

// The store logo's way in: the operator picks a file in the chooser, the
// chooser closes over the page, and the page loads assets at once. Over and
// over, with nothing for GTK to complain about and nothing to crash.
TEST_F(GtkAppTest, ChooserOpenPickCloseCyclesLeaveNoCriticalAndNoCrash) {
    ::tellam::testing::TempDir pictures;
    std::ofstream(pictures.path() / "logo.png") << "\x89PNG";
    CriticalCount criticals;
    auto app = Make();
    ASSERT_TRUE(app->Bind(echo.Service()));
    auto w = app->CreateWindow({.name = "main", .width = 800, .height = 600, .hidden = false}).value();
    RunWith(*app, [&] {
        ASSERT_TRUE(inbox.Take("test-rendered"));
        for (int round = 1; round <= 12; ++round) {
            SCOPED_TRACE(round);
            auto picked = std::async(std::launch::async, [&] {
                return app->GetDialogs().OpenFile({.title = "选择门店 Logo",
                                                   .folder = pictures.path().string(),
                                                   .filters = {{"图片文件", {"*.png"}}},
                                                   .window = "main"});
            });
            ASSERT_TRUE(WaitFor([] { return ActiveWindowTitle() == "选择门店 Logo"; }, kPatience));
            // Ctrl+L opens the chooser's location entry, Ctrl+A selects what
            // an earlier try left there, Return accepts. On a loaded machine
            // the keys can reach the chooser before its entry takes them, so
            // the name is typed again for as long as the chooser stays open.
            const auto deadline = std::chrono::steady_clock::now() + kPatience;
            auto status = std::future_status::timeout;
            while (status != std::future_status::ready && std::chrono::steady_clock::now() < deadline) {
                if (ActiveWindowTitle() == "选择门店 Logo") {
                    PressKeys({XK_Control_L, XK_l});
                    PressKeys({XK_Control_L, XK_a});
                    TypeKeys({XK_l, XK_o, XK_g, XK_o, XK_period, XK_p, XK_n, XK_g, XK_Return});
                }
                status = picked.wait_for(std::chrono::seconds(3));
            }
            if (status != std::future_status::ready) {
                // The chooser's thread must end before the future can go.
                for (int i = 0;
                     i < 30 && picked.wait_for(std::chrono::seconds(1)) != std::future_status::ready; ++i)
                    PressKeys({XK_Escape});
                FAIL() << "the chooser never took the file name";
            }
            auto path = picked.get();
            ASSERT_TRUE(path) << path.error().Text();
            EXPECT_EQ(*path, (pictures.path() / "logo.png").string());
            ASSERT_TRUE(app->Emit("test-push", {{"round", round}, {"fetch", 20}}));
            ASSERT_TRUE(inbox.Take("test-echo", [&](const Event& e) { return e.data["data"]["round"] == round; }))
                << "the page did not load its assets after the chooser closed";
        }
    });
    EXPECT_EQ(criticals.Seen(), std::vector<std::string>{});
    EXPECT_EQ(rec.PanicCount(), 0u);
}

// Starts this test program again running only `test`, with `env` in front
// of this process's environment (an earlier entry wins); its pid, or -1.
pid_t SpawnSelf(const std::string& test, std::vector<std::string> env) {
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::canonical("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + test;
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) == 0 ? pid : -1;
}

// The program of the quit test (started by it): waits in an open chooser
// until a SIGTERM ends the run, then reports the chooser as cancelled and
// the stop steps as run.
TEST(ChooserChild, AnOpenChooserEndsWithTheQuit) {
    const char* ready = std::getenv("TELLAM_SHELL_CHOOSER_READY");
    if (ready == nullptr) GTEST_SKIP() << "only run as the child of the quit test";
    ::tellam::testing::TempDir data;
    std::atomic<bool> stopped{false};
    AppOptions opts;
    opts.webviewDataDir = data.path();
    opts.onShutdown = [&] { stopped = true; };
    auto backend = NewGtkBackend();
    ASSERT_TRUE(backend);
    auto app = NewApp(std::move(opts), std::move(*backend)).value();
    ASSERT_TRUE(app->CreateWindow({.name = "main", .hidden = false}));
    Result<std::string> picked = Fail("未打开");
    std::thread chooser([&] { picked = app->GetDialogs().OpenFile({.title = "等待退出", .window = "main"}); });
    std::thread watcher([&] {
        if (WaitFor([] { return ActiveWindowTitle() == "等待退出"; }, kPatience)) {
            std::ofstream(ready) << "ready";
        }
    });
    auto st = app->Run();
    chooser.join();
    watcher.join();
    EXPECT_TRUE(st) << st.error().Text();
    EXPECT_TRUE(stopped) << "the quit skipped the stop steps";
    ASSERT_FALSE(picked);
    EXPECT_TRUE(picked.error().Is(ErrDialogCancelled)) << picked.error().Text();
}

TEST(GtkQuit, SigtermWhileAChooserIsOpenEndsTheProgramPromptly) {
    ::tellam::testing::TempDir dir;
    const auto ready = dir.path() / "ready";
    const pid_t pid = SpawnSelf("ChooserChild.AnOpenChooserEndsWithTheQuit",
                                {"TELLAM_SHELL_CHOOSER_READY=" + ready.string()});
    ASSERT_GT(pid, 0);
    int status = 0;
    auto ended = [&] { return waitpid(pid, &status, WNOHANG) == pid; };
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(ready); }, kPatience)) << "the chooser never opened";
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    bool exited = WaitFor(ended, kPatience);
    if (!exited) {
        ::kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(exited) << "the program waited for the chooser instead of quitting";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The program of the opener test (started by it, with a desktop that knows
// no application at all).
TEST(OpenerChild, NoHandlerIsToldInChineseWithGiosWordsInTheDetail) {
    if (std::getenv("TELLAM_SHELL_OPENER_CHILD") == nullptr) GTEST_SKIP() << "only run as the child of the opener test";
    ::tellam::testing::TempDir dir;
    const auto file = dir.path() / "receipt.bin";
    std::ofstream(file, std::ios::binary) << std::string("\x00\x01\x02\xff", 4);
    auto st = GtkOpener().OpenPath(file);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(), "无法用系统默认程序打开：系统中没有能打开它的程序");
    EXPECT_FALSE(st.error().Details().empty());
}

TEST(GtkOpenerTest, AFailedOpenIsWordedForTheOperator) {
    ::tellam::testing::TempDir empty;
    const std::string d = empty.path().string();
    const pid_t pid = SpawnSelf("OpenerChild.*", {"TELLAM_SHELL_OPENER_CHILD=1", "XDG_DATA_HOME=" + d, "XDG_DATA_DIRS=" + d,
                                                  "XDG_CONFIG_HOME=" + d, "XDG_CONFIG_DIRS=" + d});
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(GtkOrigin, OnlyTheProgramsOwnSchemeAndHostCount) {
    EXPECT_TRUE(IsOwnOrigin("tellam://app"));
    EXPECT_TRUE(IsOwnOrigin("tellam://app/#/login"));
    EXPECT_TRUE(IsOwnOrigin("tellam://app/uploads/logo.png"));
    EXPECT_FALSE(IsOwnOrigin("tellam://apple/"));
    EXPECT_FALSE(IsOwnOrigin("tellam://app.evil/"));
    EXPECT_FALSE(IsOwnOrigin("https://example.com/"));
    EXPECT_FALSE(IsOwnOrigin("file:///etc/passwd"));
}

TEST_F(GtkAppTest, GlobalHotkeysReportForeignGrabsAndFire) {
    auto app = Make();
    ForeignGrab taken(XK_h, ControlMask | Mod1Mask);
    std::atomic<int> fired{0};
    RunWith(*app, [&] {
        auto& keys = app->GetGlobalShortcuts();
        auto refused = keys.Register("Ctrl+Alt+H", [] {});
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.error().Is(ErrShortcutTaken));
        ASSERT_TRUE(keys.Register("Ctrl+Alt+J", [&] { ++fired; }));
        PressKeys({XK_Control_L, XK_Alt_L, XK_j});
        EXPECT_TRUE(WaitFor([&] { return fired.load() == 1; }));
        ASSERT_TRUE(keys.Unregister("Ctrl+Alt+J"));
        EXPECT_TRUE(keys.Registered().empty());
    });
}

TEST_F(GtkAppTest, TrayDegradesQuietlyWithoutATrayHost) {
    // A menu replaced or removed must not be destroyed twice (GTK only
    // complains, with a critical, about the widget already gone).
    int criticals = 0;
    guint handler = g_log_set_handler(
        "Gtk", G_LOG_LEVEL_CRITICAL, [](const gchar*, GLogLevelFlags, const gchar*, gpointer n) { ++*static_cast<int*>(n); },
        &criticals);
    auto app = Make();
    RunWith(*app, [&] {
        auto menu = Menu::New();
        menu->AddText("显示主界面", [](const MenuClick&) {});
        menu->AddText("退出系统", [](const MenuClick&) {});
        EXPECT_TRUE(app->GetTray().Set({"\x89PNG", "禾岚会员管理系统", menu, nullptr}));
        EXPECT_TRUE(app->GetTray().Set({"\x89PNG", "禾岚会员管理系统 · 本店", menu, nullptr}));
        EXPECT_FALSE(app->GetTray().HostConnected());
        app->GetTray().Remove();
    });
    g_log_remove_handler("Gtk", handler);
    EXPECT_EQ(criticals, 0);
}

// The second program run of the hand-over test (started by the first).
TEST(SingleInstanceChild, HandsOverAndEnds) {
    const char* dir = std::getenv("TELLAM_SHELL_CHILD_RUNTIME");
    if (dir == nullptr) GTEST_SKIP() << "only run as the second process of the hand-over test";
    AppOptions opts;
    opts.args = {"--hidden", "第二次启动"};
    opts.singleInstance = SingleInstanceOptions{.appId = "com.example.tellam-xtest", .runtimeDir = dir};
    opts.singleInstance->key.fill(3);
    auto backend = NewGtkBackend();
    ASSERT_TRUE(backend);
    auto app = NewApp(std::move(opts), std::move(*backend)).value();
    auto st = app->Run();
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().Is(ErrAnotherInstance)) << st.error().Text();
}

TEST_F(GtkAppTest, SecondProgramRunHandsItsArgumentsToTheRunningOne) {
    ::tellam::testing::TempDir runtime;
    std::promise<SecondLaunch> got;
    AppOptions opts;
    opts.singleInstance = SingleInstanceOptions{.appId = "com.example.tellam-xtest", .runtimeDir = runtime.path()};
    opts.singleInstance->key.fill(3);
    opts.singleInstance->onSecondLaunch = [&](const SecondLaunch& l) { got.set_value(l); };
    auto app = Make(std::move(opts));
    RunWith(*app, [&] {
        std::string env = "TELLAM_SHELL_CHILD_RUNTIME=" + runtime.path().string();
        std::vector<std::string> envs{env};
        for (char** e = environ; *e != nullptr; ++e) envs.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : envs) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = std::filesystem::canonical("/proc/self/exe").string();
        std::string filter = "--gtest_filter=SingleInstanceChild.HandsOverAndEnds";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        auto future = got.get_future();
        ASSERT_EQ(future.wait_for(kPatience), std::future_status::ready);
        auto launch = future.get();
        EXPECT_EQ(launch.args, (std::vector<std::string>{"--hidden", "第二次启动"}));
        EXPECT_FALSE(launch.workingDir.empty());
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    });
}

}  // namespace
}  // namespace tellam::platform::shell::gtk
