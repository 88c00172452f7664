#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

// Where the WeChat desktop client is installed and how it is started. On
// this system the sources are, in order: "protocol" (desktop entries that
// handle the client's URL schemes), "desktop-entries" (application entries,
// Wine's among them, named like the client), "wine-prefix" (the client's
// folders in the Wine prefix, started through `wine`) and "path" (a search
// of PATH). A candidate counts only when it names a known executable.
namespace tellam::service {

// The environment the sources read, taken apart so tests can point it at
// folders of their own.
struct WechatLocatorEnv {
    std::string home;          // HOME
    std::string xdgDataHome;   // XDG_DATA_HOME
    std::string xdgDataDirs;   // XDG_DATA_DIRS
    std::string winePrefix;    // WINEPREFIX
    std::string path;          // PATH

    static WechatLocatorEnv FromEnvironment();
    // The applications folders, most personal first.
    std::vector<std::filesystem::path> ApplicationFolders() const;
};

// How one found installation is started: through its desktop entry, or by
// running `argv` in `workdir`.
struct WechatInstall {
    std::string source;
    std::filesystem::path entry;  // set for a desktop entry
    std::vector<std::string> argv;
    std::filesystem::path workdir;

    // What the logs name as the executable.
    std::string Describe() const;
};

// The client's URL schemes, in the order they are tried.
inline constexpr std::string_view kWechatSchemes[] = {"weixin", "xweixin"};

inline const Error ErrWechatNotLocated = Error::New("未找到 Weixin.exe / WeChat.exe");
inline const Error ErrWechatNoScheme = Error::New("wechatclient: 未注册微信 URI 协议");

// Whether the last element of `path` (split at '/' or '\\') is one of the
// client's executables, ignoring case.
bool IsKnownWechatExe(std::string_view path);
// A display name of the client, not of its developer tools.
bool IsWechatDisplayName(std::string_view name);

// The first installation the sources give; ErrWechatNotLocated when none.
[[nodiscard]] Result<WechatInstall> LocateWechatInstalled(const WechatLocatorEnv& env);

// The desktop entry that handles `scheme` and names a known executable:
// a scheme another program has taken is never opened.
std::optional<std::filesystem::path> WechatSchemeHandler(const WechatLocatorEnv& env, std::string_view scheme);

// Starts a located installation, detached.
[[nodiscard]] Status StartWechatInstall(const WechatInstall& install);

// Opens "weixin://", else "xweixin://", through the handler entry of the
// scheme; ErrWechatNoScheme when neither has one or no launch succeeded.
[[nodiscard]] Status OpenWechatRegisteredURI(const WechatLocatorEnv& env);

}  // namespace tellam::service
