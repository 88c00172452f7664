/*
 * Brings the client up through injected steps, on one of three routes chosen by what mainWindow
 * and running report. A visible window is focused or presented; a hidden window, or a process
 * without one, goes to RestoreFromTray; otherwise the client is located and started, with the
 * registered URI as the last resort. NewWechatLauncher binds the steps to the real desktop.
 */
#include "service/wechat/wechat_launcher.h"

#include <thread>

namespace tellam::service {

using namespace std::chrono_literals;

// A null logger is replaced by a discarding one, so the methods log without checking.
WechatLauncher::WechatLauncher(std::shared_ptr<infra::logger::Logger> log, WechatLauncherSteps steps)
    : log_(log ? std::move(log) : infra::logger::NewDiscard()), steps_(std::move(steps)) {}

Status WechatLauncher::Open() const {
    auto main = steps_.mainWindow();
    if (main && main->Visible) {
        auto focused = steps_.focus(*main);
        if (focused) {
            log_->Info("打开微信：已把主窗口切到前台", {{"hwnd", main->Handle}, {"title", main->Title}, {"via", "Focus"}});
            return Ok();
        }
        log_->Warn("打开微信：Focus 失败，尝试 PresentHandle",
                   {{"hwnd", main->Handle}, {"title", main->Title}, {"error", focused.error()}});
        if (steps_.present(main->Handle)) {
            log_->Info("打开微信：已把主窗口切到前台",
                       {{"hwnd", main->Handle}, {"title", main->Title}, {"via", "PresentHandle"}});
            return Ok();
        }
        log_->Warn("打开微信：主窗口存在但未能激活", {{"hwnd", main->Handle}, {"title", main->Title}});
        // A visible window that cannot be raised ends the attempt here; neither the hotkey nor a
        // second start is tried.
        return Fail(ErrWechatNotForeground);
    }
    if (main) return RestoreFromTray(*main);
    // The process runs but has no window to describe. The empty Window fails the login-window
    // check in RestoreFromTray, which rules out a relaunch.
    if (steps_.running()) return RestoreFromTray(Window{});
    auto located = steps_.locate();
    if (located) {
        auto started = steps_.start(*located);
        if (started) {
            log_->Info("打开微信：已启动客户端", {{"exe", located->Describe()}, {"source", located->source}});
            return Ok();
        }
        log_->Warn("打开微信：启动失败",
                   {{"exe", located->Describe()}, {"source", located->source}, {"error", started.error()}});
        if (steps_.openURI()) {
            log_->Info("打开微信：已通过协议调起", {{"after", "start-failed"}});
            return Ok();
        }
        // The caller gets the start error, with its text appended to the message; the error of
        // openURI is dropped.
        return Fail(Error::WithCause("启动微信失败：" + started.error().Text(), started.error()));
    }
    log_->Warn("打开微信：未定位到客户端", {{"error", located.error()}});
    if (steps_.openURI()) {
        log_->Info("打开微信：已通过协议调起", {{"after", "locate-failed"}});
        return Ok();
    }
    return Fail(ErrWechatNotInstalled);
}

// Lets the running client show itself and relaunches only for a login window. Success means a
// window was seen visible, even if focusing it then fails.
Status WechatLauncher::RestoreFromTray(const Window& hidden) const {
    log_->Info("打开微信：主窗口隐藏，模拟微信热键让其自行恢复", {{"hwnd", hidden.Handle}, {"title", hidden.Title}});
    if (auto typed = steps_.restore(); !typed) {
        log_->Warn("打开微信：模拟恢复热键失败", {{"error", typed.error()}});
        return Fail(ErrWechatNotShown);
    }
    // Typing the hotkey does not prove that the client reacted, so success is judged by a visible
    // window within kVisibleWait.
    if (auto shown = steps_.waitVisible(kVisibleWait)) {
        FocusBestEffort(*shown);
        log_->Info("打开微信：已通过微信热键恢复主窗口", {{"hwnd", shown->Handle}, {"title", shown->Title}});
        return Ok();
    }
    log_->Warn("打开微信：热键后主窗口仍不可见（热键可能未注册、被修改或关闭）",
               {{"width", hidden.Width}, {"height", hidden.Height}});
    // The client's login window is a narrow portrait window; hidden, it
    // ignores the hotkey, and a second start of the client shows it.
    const bool loginWindow = hidden.Width >= 1 && hidden.Width < 500 && hidden.Width < hidden.Height;
    // A 400 by 600 window passes the check, while 900 by 700 is too wide and a width of 0 fails
    // the lower bound.
    if (loginWindow) {
        log_->Info("打开微信：检测到隐藏的登录窗口，重新拉起登录实例");
        // StartLocated logs its own failure, so its error is dropped here and the caller gets
        // ErrWechatNotShown. The second wait can bring the total waiting to about six seconds.
        if (StartLocated()) {
            if (auto shown = steps_.waitVisible(kVisibleWait)) {
                FocusBestEffort(*shown);
                log_->Info("打开微信：登录窗口已显示", {{"hwnd", shown->Handle}, {"title", shown->Title}});
                return Ok();
            }
        }
    }
    return Fail(ErrWechatNotShown);
}

void WechatLauncher::FocusBestEffort(const Window& w) const {
    if (auto focused = steps_.focus(w); !focused)
        log_->Warn("打开微信：窗口已恢复但聚焦失败", {{"hwnd", w.Handle}, {"title", w.Title}, {"error", focused.error()}});
}

// Unlike the start in Open, this one has no URI fallback.
Status WechatLauncher::StartLocated() const {
    auto located = steps_.locate();
    if (!located) {
        log_->Warn("打开微信：未定位到客户端", {{"error", located.error()}});
        return Fail(located.error());
    }
    if (auto started = steps_.start(*located); !started) {
        log_->Warn("打开微信：启动失败",
                   {{"exe", located->Describe()}, {"source", located->source}, {"error", started.error()}});
        return started;
    }
    log_->Info("打开微信：已启动客户端", {{"exe", located->Describe()}, {"source", located->source}});
    return Ok();
}

std::shared_ptr<WechatLauncher> NewWechatLauncher(std::shared_ptr<infra::logger::Logger> log,
                                                  std::shared_ptr<const platform::desktop::Wxchat> wxchat,
                                                  std::function<bool(platform::desktop::WindowId)> present) {
    WechatLauncherSteps s;
    s.mainWindow = [wxchat] { return wxchat->MainWindow(); };
    s.running = [wxchat] { return wxchat->Running(); };
    s.focus = [wxchat](const platform::desktop::ChatWindow& w) { return wxchat->Focus(w); };
    // Calling an empty std::function would throw, so a missing presenter becomes one that answers
    // false and Open can call it unconditionally.
    s.present = present ? std::move(present) : [](platform::desktop::WindowId) { return false; };
    s.restore = [wxchat] { return wxchat->SendShowMainWindowHotkey(); };
    s.waitVisible = [wxchat](std::chrono::milliseconds d) -> std::optional<platform::desktop::ChatWindow> {
        // Polls every 100 ms on the monotonic clock, which wall-clock changes do not affect. The
        // window is checked before the deadline, so even a zero wait looks once, and the last
        // sleep may overrun d by about one interval.
        const auto deadline = std::chrono::steady_clock::now() + d;
        for (;;) {
            auto w = wxchat->MainWindow();
            if (w && w->Visible) return w;
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(100ms);
        }
    };
    // The environment is read at each call, not once when the launcher is built.
    s.locate = [] { return LocateWechatInstalled(WechatLocatorEnv::FromEnvironment()); };
    s.start = [](const WechatInstall& in) { return StartWechatInstall(in); };
    s.openURI = [] { return OpenWechatRegisteredURI(WechatLocatorEnv::FromEnvironment()); };
    return std::make_shared<WechatLauncher>(std::move(log), std::move(s));
}

}  // namespace tellam::service
