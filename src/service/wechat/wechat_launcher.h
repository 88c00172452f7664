#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "base/error.h"
#include "infra/logger/logger.h"
#include "platform/desktop/wxchat.h"
#include "service/wechat/wechat_locator.h"

namespace tellam::service {

inline const Error ErrWechatNotInstalled = Error::New("未检测到电脑端微信，请确认已安装 Windows 版微信");
inline const Error ErrWechatNotForeground = Error::New("微信已在运行，但没能切换到前台，请从任务栏打开");
inline const Error ErrWechatNotShown =
    Error::New("微信已在运行，但没能唤起主窗口，请点击任务栏托盘中的微信图标");

// The steps the launcher is made of, each replaceable for tests.
struct WechatLauncherSteps {
    using Window = platform::desktop::ChatWindow;
    std::function<std::optional<Window>()> mainWindow;
    std::function<bool()> running;
    std::function<Status(const Window&)> focus;
    std::function<bool(platform::desktop::WindowId)> present;
    // Types the client's own shortcut for showing its main window.
    std::function<Status()> restore;
    // The main window once it is found and visible, waiting up to the duration.
    std::function<std::optional<Window>(std::chrono::milliseconds)> waitVisible;
    std::function<Result<WechatInstall>()> locate;
    std::function<Status(const WechatInstall&)> start;
    std::function<Status()> openURI;
};

// Brings the WeChat client to the operator's screen: activates its main
// window, restores it from the tray, or starts it, falling back step by step
// (focus → present; hotkey → wait → relaunch of a hidden login window;
// start → URL scheme). Blocks the caller for its waits; keeps no state.
class WechatLauncher {
public:
    static constexpr std::chrono::milliseconds kVisibleWait{3000};

    WechatLauncher(std::shared_ptr<infra::logger::Logger> log, WechatLauncherSteps steps);

    // Only ErrWechatNotInstalled, ErrWechatNotForeground, ErrWechatNotShown
    // and "启动微信失败：<the start error>" reach the caller.
    [[nodiscard]] Status Open() const;

private:
    using Window = WechatLauncherSteps::Window;
    [[nodiscard]] Status RestoreFromTray(const Window& hidden) const;
    void FocusBestEffort(const Window& w) const;
    [[nodiscard]] Status StartLocated() const;

    std::shared_ptr<infra::logger::Logger> log_;
    WechatLauncherSteps steps_;
};

// The launcher on the real desktop: `present` brings any window to the front
// (the host's presenter), the locator reads the process environment.
std::shared_ptr<WechatLauncher> NewWechatLauncher(std::shared_ptr<infra::logger::Logger> log,
                                                  std::shared_ptr<const platform::desktop::Wxchat> wxchat,
                                                  std::function<bool(platform::desktop::WindowId)> present);

}  // namespace tellam::service
