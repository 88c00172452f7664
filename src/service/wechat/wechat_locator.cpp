/*
 * Finds an installed WeChat client and launches it. The search takes the first hit among desktop
 * entries that handle a WeChat scheme, entries with a fitting name, a Wine prefix and the
 * executable search path. Its result carries either a desktop entry file or an argument list, and
 * StartWechatInstall launches whichever is set. Opening by URI uses the same scheme handlers but
 * skips the other sources. The searches take their environment as a WechatLocatorEnv value.
 */
#include "service/wechat/wechat_locator.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "base/text.h"
#include "platform/desktop/launch.h"
#include "platform/desktop/wxchat.h"

namespace tellam::service {
namespace {

namespace fs = std::filesystem;
using platform::desktop::DesktopEntry;

// Unset and empty variables both come back as an empty string. The check is needed because
// building a std::string from a null pointer is undefined.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// Cuts at either kind of slash, since a Wine command line can hold a Windows path:
// C:\Apps\WeChat.exe gives WeChat.exe. A name without a slash comes back whole.
std::string LastElement(std::string_view path) {
    auto cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// The order matters, because LocateWechatInstalled searches the path in it: the two fixed names
// first, then names from the profiles that are not yet in the list.
std::vector<std::string> KnownExecutables() {
    std::vector<std::string> out = {"Weixin.exe", "WeChat.exe"};
    for (const auto& prof : platform::desktop::WechatClientProfiles())
        for (auto exe : prof.executables)
            if (std::find(out.begin(), out.end(), exe) == out.end()) out.emplace_back(exe);
    return out;
}

// stat follows symbolic links, so a link to a regular file counts. A missing path or a failed call
// gives false.
bool IsRegularFile(const fs::path& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Every application entry below the folders, most personal folder first and
// in name order within one, an entry id seen before shadowing later ones as
// the desktop specification says.
std::vector<DesktopEntry> ApplicationEntries(const WechatLocatorEnv& env) {
    std::vector<DesktopEntry> out;
    std::vector<std::string> seenIds;
    for (const auto& dir : env.ApplicationFolders()) {
        std::error_code ec;
        std::vector<fs::path> files;
        // Errors go to ec instead of being thrown. A folder that does not exist is skipped, and an
        // error midway ends the walk but keeps the files found so far.
        for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (it->path().extension() == ".desktop") files.push_back(it->path());
        }
        // Directory iteration has no specified order, so sorting makes the choice between entries
        // repeatable.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::string id = fs::relative(f, dir, ec).string();
            // The id is the path below the folder with slashes turned into dashes:
            // chat/weixin.desktop becomes chat-weixin.desktop.
            std::replace(id.begin(), id.end(), '/', '-');
            if (std::find(seenIds.begin(), seenIds.end(), id) != seenIds.end()) continue;
            // Recorded before the entry is read, so a file that yields no entry still shadows the
            // same id in later folders.
            seenIds.push_back(id);
            if (auto entry = platform::desktop::ReadDesktopEntry(f)) out.push_back(std::move(*entry));
        }
    }
    return out;
}

// Checks all arguments, not just the first, because a Wine entry names the executable after the
// wine command.
bool NamesKnownExe(const DesktopEntry& e) {
    return std::any_of(e.exec.begin(), e.exec.end(), [](const std::string& a) { return IsKnownWechatExe(a); });
}

bool Handles(const DesktopEntry& e, std::string_view scheme) {
    const std::string type = "x-scheme-handler/" + std::string(scheme);
    return std::find(e.mimeTypes.begin(), e.mimeTypes.end(), type) != e.mimeTypes.end();
}

WechatInstall FromEntry(std::string source, const DesktopEntry& e) {
    WechatInstall in;
    in.source = std::move(source);
    in.entry = e.file;
    return in;
}

std::optional<WechatInstall> WinePrefixInstall(const WechatLocatorEnv& env) {
    fs::path prefix = !base::TrimSpace(env.winePrefix).empty() ? fs::path(base::TrimSpace(env.winePrefix))
                                                                  : fs::path(env.home) / ".wine";
    if (env.winePrefix.empty() && env.home.empty()) return std::nullopt;
    // The executable is started through wine, so without wine on the path the prefix is not
    // searched.
    auto wine = platform::desktop::FindOnPath("wine", env.path);
    if (!wine) return std::nullopt;
    for (const char* programs : {"Program Files", "Program Files (x86)"}) {
        for (const char* folder : {"Weixin", "WeChat"}) {
            for (const char* exe : {"Weixin.exe", "WeChat.exe"}) {
                fs::path p = prefix / "drive_c" / programs / "Tencent" / folder / exe;
                if (!IsRegularFile(p)) continue;
                WechatInstall in;
                in.source = "wine-prefix";
                // The executable goes last, which is the element Describe reports.
                in.argv = {wine->string(), p.string()};
                in.workdir = p.parent_path();
                return in;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

WechatLocatorEnv WechatLocatorEnv::FromEnvironment() {
    // The values are positional, so their order must match the member order of the struct.
    return {Env("HOME"), Env("XDG_DATA_HOME"), Env("XDG_DATA_DIRS"), Env("WINEPREFIX"), Env("PATH")};
}

std::vector<fs::path> WechatLocatorEnv::ApplicationFolders() const {
    std::vector<fs::path> out;
    // A relative XDG_DATA_HOME is ignored in favour of the folder under home. If neither is
    // usable, the list has no personal folder.
    if (!xdgDataHome.empty() && xdgDataHome.front() == '/') out.push_back(fs::path(xdgDataHome) / "applications");
    else if (!home.empty()) out.push_back(fs::path(home) / ".local/share/applications");
    std::string dirs = xdgDataDirs.empty() ? "/usr/local/share:/usr/share" : xdgDataDirs;
    std::size_t start = 0;
    // The bound includes dirs.size() and the last piece moves start past it, which ends the loop.
    // "/a::/b" gives the pieces "/a", "" and "/b"; the empty one is dropped, as relative ones are.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string d = dirs.substr(start, end - start);
        if (!d.empty() && d.front() == '/') out.push_back(fs::path(d) / "applications");
        start = end + 1;
    }
    return out;
}

std::string WechatInstall::Describe() const {
    if (!entry.empty()) return entry.string();
    return argv.empty() ? std::string() : argv.back();
}

// Compares only the last path element and ignores ASCII case, so /opt/WEIXIN.EXE matches
// Weixin.exe.
bool IsKnownWechatExe(std::string_view path) {
    const std::string name = base::AsciiLower(LastElement(path));
    for (const auto& exe : KnownExecutables())
        if (base::AsciiLower(exe) == name) return true;
    return false;
}

bool IsWechatDisplayName(std::string_view name) {
    const std::string n = base::AsciiLower(base::TrimSpace(name));
    if (n.empty()) return false;
    // The exclusions must run first: a developer tool's name such as "wechat devtools" also
    // contains an accepted word.
    for (const char* no : {"开发者", "developer", "devtools"})
        if (n.find(no) != std::string::npos) return false;
    for (const char* yes : {"微信", "wechat", "weixin"})
        if (n.find(yes) != std::string::npos) return true;
    return false;
}

Result<WechatInstall> LocateWechatInstalled(const WechatLocatorEnv& env) {
    const auto entries = ApplicationEntries(env);
    // Schemes form the outer loop, so their order outranks folder order: a system entry for an
    // earlier scheme wins over a personal entry for a later one.
    for (auto scheme : kWechatSchemes)
        for (const auto& e : entries)
            if (Handles(e, scheme) && NamesKnownExe(e)) return FromEntry("protocol", e);
    // A fitting name is not enough; the command must also name a known executable.
    for (const auto& e : entries)
        if (IsWechatDisplayName(e.name) && NamesKnownExe(e)) return FromEntry("desktop-entries", e);
    if (auto wine = WinePrefixInstall(env)) return *wine;
    for (const auto& exe : KnownExecutables()) {
        if (auto found = platform::desktop::FindOnPath(exe, env.path)) {
            WechatInstall in;
            in.source = "path";
            in.argv = {found->string()};
            in.workdir = found->parent_path();
            return in;
        }
    }
    return Fail(ErrWechatNotLocated);
}

std::optional<fs::path> WechatSchemeHandler(const WechatLocatorEnv& env, std::string_view scheme) {
    for (const auto& e : ApplicationEntries(env))
        if (Handles(e, scheme) && NamesKnownExe(e)) return e.file;
    return std::nullopt;
}

Status StartWechatInstall(const WechatInstall& install) {
    // A desktop entry takes precedence, and argv and workdir are then not used.
    if (!install.entry.empty()) return platform::desktop::LaunchDesktopEntry(install.entry);
    return platform::desktop::StartDetached(install.argv, install.workdir);
}

Status OpenWechatRegisteredURI(const WechatLocatorEnv& env) {
    // A failed launch does not end the search; the next scheme is tried. The caller gets
    // ErrWechatNoScheme both when no handler exists and when the handlers found could not be
    // launched.
    for (auto scheme : kWechatSchemes) {
        auto handler = WechatSchemeHandler(env, scheme);
        if (!handler) continue;
        const std::string uri = std::string(scheme) + "://";
        if (platform::desktop::LaunchDesktopEntry(*handler, uri)) return Ok();
    }
    return Fail(ErrWechatNoScheme);
}

}  // namespace tellam::service
