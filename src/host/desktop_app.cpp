#include "host/desktop_app.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "infra/crashlog/crashlog.h"
#include "infra/sysinfo/paths.h"
#include "host/main_window.h"
#include "host/registry.h"
#include "host/tray.h"
#include "infra/uploads/uploads.h"
#include "platform/shell/handover_cipher.h"
#include "platform/shell/static_assets.h"
#include "tellam/single_instance.h"

namespace tellam::host {

namespace shell = platform::shell;
using infra::logger::Attr;

namespace {

// The crash log's task name for a panic inside a shell callback.
constexpr std::string_view kShellCallbackTask = "shell-callback";

infra::logger::Level LevelOf(shell::LogLevel level) {
    switch (level) {
        case shell::LogLevel::Debug: return infra::logger::Level::Debug;
        case shell::LogLevel::Info: return infra::logger::Level::Info;
        case shell::LogLevel::Warn: return infra::logger::Level::Warn;
        case shell::LogLevel::Error: return infra::logger::Level::Error;
    }
    return infra::logger::Level::Info;
}

shell::LogFn ShellLog(std::shared_ptr<infra::logger::Logger> log) {
    return [log](shell::LogLevel level, std::string_view message, const nlohmann::json& attrs) {
        std::vector<Attr> out;
        if (attrs.is_object()) {
            for (auto it = attrs.begin(); it != attrs.end(); ++it) out.emplace_back(it.key(), it.value());
        }
        log->Log(LevelOf(level), message, out);
    };
}

nlohmann::json ArgsJson(const std::vector<std::string>& args) { return nlohmann::json(args); }

// A second launch handed its command line over: wait (at most 3 s) for the
// main window, then call up the window the login state asks for.
void OnSecondLaunch(const std::weak_ptr<DesktopApp>& weak, const shell::SecondLaunch& launch) {
    auto app = weak.lock();
    if (!app) return;
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (!app->Window(kMainWindow)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            app->Log()->Warn("第二个实例已启动，但主窗口尚未准备好",
                             {{"args", ArgsJson(launch.args)}, {"workingDir", launch.workingDir}});
            return;
        }
        std::this_thread::sleep_for(100ms);
    }
    ensureMainUI(*app, *app->Session());
    app->Log()->Info("检测到第二个实例启动，已唤起现有窗口", {{"args", ArgsJson(launch.args)}});
}

std::optional<infra::session::Session> SessionOf(const shell::Event& e) {
    if (!e.data.is_object()) return std::nullopt;
    auto s = infra::session::SessionFromJson(e.data.dump());
    if (!s) return std::nullopt;
    return *s;
}

}  // namespace

std::filesystem::path webviewUserDataPath(const std::shared_ptr<infra::logger::Logger>& log) {
    std::filesystem::path dir = infra::sysinfo::WebView2DataDir();
    if (dir.empty()) return {};
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!ec) {
        // The web engine keeps the pages' storage here: the program's alone.
        std::filesystem::permissions(dir, std::filesystem::perms(0700), ec);
        ec.clear();
    }
    if (ec || !std::filesystem::is_directory(dir)) {
        std::string why = ec ? SystemError(ec.value()).LogText() : "不是目录";
        log->Warn("创建 WebView2 用户数据目录失败，改用默认目录", {{"dir", dir.string()}, {"error", why}});
        return {};
    }
    return dir;
}

Result<shell::SingleInstanceOptions> SingleInstanceSettings(const std::filesystem::path& instanceDir) {
    shell::SingleInstanceOptions si;
    si.appId = build::kSingleInstanceID;
    si.key = TL_TRY(shell::ParseHandoverKey(build::kSingleInstanceKey));
    si.exitCode = 0;
    si.runtimeDir = instanceDir;
    return si;
}

Result<std::shared_ptr<shell::SingleInstance>> ClaimSingleInstance(const std::vector<std::string>& args,
                                                                   const std::filesystem::path& instanceDir) {
    auto si = TL_TRY(SingleInstanceSettings(instanceDir));
    // Nothing can take a launch or a warning yet: the application attaches
    // both when it runs.
    std::shared_ptr<shell::SingleInstance> claimed =
        TL_TRY(shell::SingleInstance::Claim(si, shell::ThisLaunch(args), nullptr, nullptr));
    return claimed;
}

Status DesktopApp::Emit(std::string name, nlohmann::json data) { return shell_->Emit(std::move(name), std::move(data)); }

Status DesktopApp::EmitFrom(std::string sender, std::string name, nlohmann::json data) {
    return shell_->EmitFrom(std::move(sender), std::move(name), std::move(data));
}

void DesktopApp::After(std::chrono::milliseconds delay, std::string task, std::function<void()> fn) {
    timers_->After(delay, [log = log_, task = std::move(task), fn = std::move(fn)] { infra::crashlog::Guard(log, task, fn); });
}

Status DesktopApp::BindServices(std::vector<shell::BoundService> services) {
    for (auto& service : services) {
        std::string name = service.Name();
        if (auto st = shell_->Bind(std::move(service)); !st) {
            return Fail(Error::Wrap("绑定服务 " + name + " 失败", st.error()));
        }
    }
    return Ok();
}

void DesktopApp::RefreshMenu() {
    if (menu_) menu_->Refresh();
}

Result<std::shared_ptr<DesktopApp>> NewApp(AppDeps deps) {
    if (!deps.log) deps.log = infra::logger::NewDiscard();
    if (!deps.pages) return Fail("缺少页面资源");
    if (!deps.backend) return Fail("缺少窗口外壳后端");
    if (!deps.session) return Fail("缺少登录会话");

    std::shared_ptr<DesktopApp> app(new DesktopApp());
    app->log_ = deps.log;
    app->session_ = deps.session;
    app->args_ = deps.args;
    app->hidden_ = HasHiddenArg(deps.args);
    app->timers_ = deps.timers ? deps.timers : windowpool::NewThreadTimers();
    app->presenter_ = deps.presenter;
    std::weak_ptr<DesktopApp> weak = app;
    auto log = deps.log;

    shell::AppOptions opts;
    opts.name = std::string(kAppName);
    opts.description = std::string(kAppDescription);
    opts.args = deps.args;
    if (deps.events) {
        opts.events = deps.events;
    } else {
        opts.events = TL_TRY(NewEventRegistry());
    }
    // 1. The page bundle, with "/uploads/" answered in front of it.
    opts.assets = shell::NewStaticAssets(*deps.pages);
    opts.assetsMiddleware = infra::uploads::Middleware(log);
    opts.log = ShellLog(log);
    opts.panic = [log](const shell::PanicInfo& p) {
        infra::crashlog::Report(log, kShellCallbackTask, Error::New(p.context + ": " + p.message), infra::crashlog::CaptureStack());
    };
    opts.onShutdown = [log] { log->Info("应用正在退出（正常关闭流程）"); };
    opts.handleSignals = deps.handleSignals;
    // 2. One instance per user; a second launch calls this one's window up.
    if (deps.singleInstance) {
        shell::SingleInstanceOptions si = TL_TRY(SingleInstanceSettings(deps.instanceDir));
        si.onSecondLaunch = [weak](const shell::SecondLaunch& launch) { OnSecondLaunch(weak, launch); };
        opts.singleInstance = std::move(si);
        opts.claimedInstance = std::move(deps.instance);
    }
    // 3. The web view's own data stays in the data folder.
    opts.webviewDataDir = webviewUserDataPath(log);

    // 4. The application with every bound service.
    app->shell_ = TL_TRY(shell::NewApp(std::move(opts), std::move(deps.backend)));
    TL_CHECK(app->BindServices(std::move(deps.services)));

    // The login session is announced through the application from now on.
    deps.session->SetEventSink([weak](const infra::session::Session& s) {
        if (auto a = weak.lock())
            Ignore(a->Emit("session-changed", nlohmann::json(s)), "会话已改，页面只是收不到通知");
    });

    // 5. The application menu (its refreshes are the listeners below).
    if (deps.config) {
        app->menu_ = AppMenu::New({app->shell_, deps.session, deps.config, log, deps.hotkeys, deps.openUpdater});
    }

    // 6. The listeners that keep the windows and the menu in line.
    app->shell_->On("session-changed", [weak](const shell::Event& e) {
        auto a = weak.lock();
        if (!a) return;
        auto s = SessionOf(e);
        if (!s) return;
        a->Log()->Log(infra::logger::Level::Debug, "Session changed", {{"loggedIn", s->AdminID != 0}});
        a->RefreshMenu();
        reconcileWindows(*a, *s);
    });
    app->shell_->On("store-changed", [weak](const shell::Event&) {
        if (auto a = weak.lock()) a->RefreshMenu();
    });
    app->shell_->On(std::string(shell::kApplicationStarted), [weak](const shell::Event&) {
        if (auto a = weak.lock()) a->RefreshMenu();
    });
    // The login page reports when its password field can take keys. The
    // window may be on screen well before that (its fallback show), so the
    // log line is what tells a driver from outside that typing will land.
    app->shell_->On("login-ready", [log](const shell::Event& e) {
        log->Info("登录窗口已就绪", {{"window", e.sender}});
    });

    // 7.
    app->RefreshMenu();
    return app;
}

}  // namespace tellam::host
