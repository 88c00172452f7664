#include "app/startup.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>

#include "infra/crashlog/crashlog.h"
#include "infra/sysinfo/paths.h"
#include "infra/updater/engine.h"
#include "platform/fs/append_file.h"
#include "platform/fs/unique_fd.h"
#include "platform/shell/dialogs.h"
#include "platform/shell/single_instance.h"
#include "tellam/build_info.h"

namespace tellam::app {

namespace shell = platform::shell;

void logStartup(const std::shared_ptr<infra::logger::Logger>& log, const std::optional<Error>& crashLogError) {
    if (crashLogError) {
        log->Warn("崩溃日志不可用，运行时的致命错误将无处落盘", {{"error", *crashLogError}});
    }
    log->Info("应用启动", {{"version", build::kVersion},
                           {"pid", static_cast<int64_t>(::getpid())},
                           {"crashLog", infra::crashlog::Path().string()}});
}

void reportStartupFailure(const std::shared_ptr<infra::logger::Logger>& log, const Error& err, host::DesktopApp* app,
                          const base::Clock& clock) {
    const std::string text = "程序启动失败：" + err.Text();
    // Whoever started the program from a terminal or a service manager reads
    // this, whatever became of the files below.
    std::fprintf(stderr, "tellam: %s\n", text.c_str());
    std::fflush(stderr);
    const std::filesystem::path dir = infra::sysinfo::DataDir() / "logs";
    // Nothing can be done when even this file cannot be written: the record
    // below and the dialog still tell.
    if (platform::fs::EnsureDir(dir)) {
        auto opened = platform::fs::OpenForAppend(dir / "startup-error.log", platform::fs::FileMode::Private);
        if (opened) {
            platform::fs::UniqueFd fd = std::move(*opened);
            std::string line = infra::logger::FormatTimeRFC3339(clock.Now()) + "  " + text + "\n";
            Ignore(platform::fs::WriteAll(fd.Get(), line), "记录写不进去时仍要显示启动错误");
        }
    }
    log->Error("程序启动失败", {{"error", err}});
    if (app != nullptr) {
        shell::MessageOptions m;
        m.kind = shell::MessageKind::Info;
        m.title = "tellam";
        m.message = text + "\n\n详细原因见数据目录下 logs/startup-error.log，或联系技术支持。";
        Ignore(app->Shell().GetDialogs().Message(m), "启动错误对话框只是告知，没有选择");
    }
}

namespace {

// When the application started and when each window first showed, for the
// trace of the start.
void TraceWindows(host::DesktopApp& app, Trace& trace) {
    app.Shell().On(std::string(shell::kApplicationStarted),
                   [&trace](const shell::Event&) { trace.Add("application started"); });
    auto watch = [&trace](shell::Window w) {
        auto once = std::make_shared<std::atomic<bool>>(false);
        w.On(shell::WindowEventKind::Shown, [&trace, once, name = w.Name()](const shell::WindowEvent&) {
            if (!once->exchange(true)) trace.Add("window " + name + " shown");
        });
    };
    // The login window may have been made ahead of everything else.
    if (auto login = app.Window(host::kLoginWindow)) watch(*login);
    app.Shell().OnWindowCreated([&trace, watch](shell::Window w) {
        trace.Add("window " + w.Name() + " created");
        watch(w);
    });
    app.Shell().On("login-ready", [&trace](const shell::Event& e) { trace.Add("login ready in " + e.sender); });
}

}  // namespace

int Main(Options opts) {
    auto onStarted = opts.onStarted;
    const base::Clock& clock = opts.clock != nullptr ? *opts.clock : base::SystemClock();
    std::optional<Error> crashLogError;
    if (auto st = infra::crashlog::Install(); !st) crashLogError = st.error();

    // A second launch hands over before anything is built: it must not open,
    // let alone migrate, the database the running instance works on.
    if (opts.singleInstance && !opts.instance) {
        auto claimed = host::ClaimSingleInstance(opts.args, opts.instanceDir);
        if (!claimed && claimed.error().Is(shell::ErrAnotherInstance)) return kExitOk;
        if (!claimed) {
            auto log = infra::logger::NewStderr();
            logStartup(log, crashLogError);
            reportStartupFailure(log, claimed.error(), nullptr, clock);
            return kExitFailed;
        }
        opts.instance = std::move(*claimed);
    }

    const bool traceStartup = opts.traceStartup;
    Container container(std::move(opts));
    if (traceStartup) container.TraceLog().Echo();
    Status built = container.Build();
    container.TraceLog().Add("built");
    // After a failed build every record goes to standard error: the log file
    // may be what failed.
    auto log = built ? container.Log() : nullptr;
    if (!log) log = infra::logger::NewStderr();
    logStartup(log, crashLogError);
    if (!container.Absent().empty()) log->Info("以下功能尚未构建，启动时已跳过", {{"parts", container.Absent()}});

    if (!built) {
        log->Error("容器应用启动失败", {{"error", built.error()}});
        reportStartupFailure(log, built.error(), container.App().get(), clock);
        container.Stop();
        return kExitFailed;
    }
    auto app = container.App();
    if (!app) {
        reportStartupFailure(log, ErrNoApplication, nullptr, clock);
        container.Stop();
        return kExitFailed;
    }

    auto started = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<host::DesktopApp> weak = app;
    app->Shell().On(std::string(shell::kApplicationStarted), [weak, onStarted, started](const shell::Event&) {
        started->store(true);
        if (!onStarted) return;
        if (auto a = weak.lock()) onStarted(*a);
    });
    if (traceStartup) TraceWindows(*app, container.TraceLog());
    container.TraceLog().Add("run");
    Status ran = app->Run();
    std::optional<Error> runError;
    if (!ran) {
        runError = ran.error();
        log->Error("运行应用程序失败", {{"error", ran.error()}});
        // Failing before the application ever started (the page bridge's
        // file cannot be written into a read-only data folder, say) is a
        // failed start, told where a failed start is told.
        if (!started->load() && !ran.error().Is(shell::ErrAnotherInstance)) {
            reportStartupFailure(log, ran.error(), app.get(), clock);
        }
    }
    // Told once the stop steps are done: a backup or a server still ending
    // logs before it, so that it is the run's last record.
    container.Stop();
    log->Info("应用退出", {{"error", runError}});
    // An installed update starts in place of this process; back here only
    // when neither the new nor the previous program could be started.
    if (infra::updater::RelaunchPending()) {
        infra::updater::RunRelaunch();
        return kExitFailed;
    }
    return ran ? kExitOk : kExitFailed;
}

}  // namespace tellam::app
