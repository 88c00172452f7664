/*
 * Derives the program's per-user folders from the environment. ConfigDir is the base of the other
 * three, and nothing is cached, so a changed variable takes effect at the next call.
 */
#include "infra/sysinfo/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace tellam::infra::sysinfo {
namespace {

std::filesystem::path NonEmptyEnv(const char* name) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset; the empty path returned is not absolute either.
    if (v == nullptr || *v == '\0') return {};
    return v;
}

}  // namespace

std::filesystem::path ConfigDir() {
    // Only absolute values count, as the XDG rules require.
    if (auto xdg = NonEmptyEnv("XDG_CONFIG_HOME"); xdg.is_absolute()) return xdg;
    auto home = NonEmptyEnv("HOME");
    if (home.empty()) {
        // The password database stands in only for a missing HOME; a relative HOME is refused
        // below.
        if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr && *pw->pw_dir) {
            home = pw->pw_dir;
        }
    }
    if (!home.is_absolute()) return {};
    return home / ".config";
}

std::filesystem::path DataDir() {
    auto base = ConfigDir();
    if (base.empty()) return "tellam";
    return base / "tellam";
}

std::filesystem::path LogFile() {
    auto base = ConfigDir();
    if (base.empty()) return {};
    return base / "tellam" / "logs" / "app.log";
}

std::filesystem::path WebView2DataDir() {
    auto base = ConfigDir();
    if (base.empty()) return {};
    return base / "tellam" / "webview2";
}

}  // namespace tellam::infra::sysinfo
