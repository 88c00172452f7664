/*
 * Sets up the tray icon with its menu and turns closing the main window into hiding or minimising
 * it, so the application keeps running. BuildSystemTray attaches that closing hook only if the
 * main window exists when it is called. The handlers look the application up through a weak
 * pointer each time they need it. StartHiddenInTray decides from the command line and the tray's
 * state whether start-up may leave the window hidden.
 */
#include "host/tray.h"

#include <algorithm>
#include <thread>

#include "embedded/app_icon.h"

namespace tellam::host {

namespace shell = platform::shell;

std::string_view AppIconPng() {
    const auto* f = embedded::kAppIcon.Find("/app-icon.png");
    // A missing icon gives an empty view, not a failure.
    return f != nullptr ? f->data : std::string_view();
}

namespace {

void EmitRoute(const std::weak_ptr<shell::App>& weak, const infra::logger::Logger& log, const std::string& route) {
    auto app = weak.lock();
    if (!app) return;
    if (auto st = app->Emit("menu-navigate", route); !st) {
        log.Warn("托盘菜单发送应用事件失败", {{"event", "menu-navigate"}, {"error", st.error()}});
    }
}

std::shared_ptr<shell::Menu> BuildTrayMenu(const std::weak_ptr<shell::App>& weak,
                                           const std::shared_ptr<infra::logger::Logger>& log,
                                           const EnsureMainUI& ensure_main_ui) {
    auto menu = shell::Menu::New();
    menu->AddText("显示主界面", [ensure_main_ui](const shell::MenuClick&) { ensure_main_ui(); });
    menu->AddSeparator();
    for (auto [label, route] : {std::pair{"工作台", "/dashboard"}, {"收银台", "/pos"}, {"会员充值", "/recharge"}}) {
        // The handler outlives this function, so it captures copies, including a string of its own
        // for the route. On a click the main interface is brought up before the route is sent.
        menu->AddText(label, [weak, log, ensure_main_ui, route = std::string(route)](const shell::MenuClick&) {
            ensure_main_ui();
            EmitRoute(weak, *log, route);
        });
    }
    menu->AddSeparator();
    menu->AddText("退出系统", [weak, log](const shell::MenuClick&) {
        log->Info("收到退出指令", {{"source", "系统托盘"}});
        if (auto app = weak.lock()) app->Quit();
    });
    return menu;
}

}  // namespace

void BuildSystemTray(const std::shared_ptr<shell::App>& app, std::shared_ptr<infra::logger::Logger> log,
                     EnsureMainUI ensure_main_ui) {
    if (!app) return;
    if (!log) log = infra::logger::NewDiscard();
    if (!ensure_main_ui) ensure_main_ui = [] {};
    // The tray and the window hooks belong to the application: they hold it weakly.
    std::weak_ptr<shell::App> weak = app;

    shell::TrayOptions opts;
    opts.iconPng = std::string(AppIconPng());
    opts.tooltip = std::string(kTrayTooltip);
    opts.menu = BuildTrayMenu(weak, log, ensure_main_ui);
    opts.onClick = ensure_main_ui;
    // A failure is only logged, and the closing hook is still attached.
    if (auto st = app->GetTray().Set(std::move(opts)); !st) {
        log->Warn("创建系统托盘失败", {{"error", st.error()}});
    }

    auto main = app->WindowByName("main");
    if (!main) return;
    main->OnClosing([weak, log](shell::ClosingEvent& ev) {
        auto app = weak.lock();
        if (!app) return;
        auto window = app->WindowByName("main");
        if (!window) return;
        // Cancelled only after both the application and the window were found; on the earlier
        // returns the close goes ahead.
        ev.Cancel();
        // Asked at every close, not once at start-up. A hidden window without a tray would leave
        // no icon to bring it back, so it is minimised instead.
        if (app->GetTray().HostConnected()) {
            window->Hide();
            log->Info("主窗口已关闭并隐藏到托盘，应用继续后台运行");
        } else {
            window->Minimise();
            log->Info("未检测到系统托盘，主窗口已最小化，应用继续运行");
        }
    });
}

bool HasHiddenArg(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), kHiddenArg) != args.end();
}

bool StartHiddenInTray(shell::App& app, const infra::logger::Logger& log, std::chrono::milliseconds wait) {
    if (!HasHiddenArg(app.Options().args)) return false;
    auto& tray = app.GetTray();
    auto deadline = std::chrono::steady_clock::now() + wait;
    // Polls every 50 ms, so a wait of 120 ms ends after about 150. On the UI thread the loop is
    // skipped, since sleeping would block it, and only the present state counts.
    while (!tray.HostConnected() && !app.OnUiThread() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Asked again because the host may have connected during the last sleep.
    if (tray.HostConnected()) return true;
    log.Info("未检测到系统托盘，以 --hidden 启动时仍显示窗口");
    return false;
}

}  // namespace tellam::host
