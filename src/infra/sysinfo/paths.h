#pragma once

#include <filesystem>

namespace tellam::infra::sysinfo {

// The user's configuration folder: $XDG_CONFIG_HOME, else $HOME/.config;
// empty when neither can be resolved.
std::filesystem::path ConfigDir();

// The data folder: ConfigDir()/tellam, or the relative folder "tellam" under
// the working folder when there is no configuration folder.
std::filesystem::path DataDir();

// ConfigDir()/tellam/logs/app.log, or empty without a configuration folder.
std::filesystem::path LogFile();

// ConfigDir()/tellam/webview2 (the web view's data), or empty without a configuration folder.
std::filesystem::path WebView2DataDir();

}  // namespace tellam::infra::sysinfo
