#include "platform/desktop/launch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace tellam::platform::desktop {
namespace {

std::string GlibErrorText(GError* err) {
    std::string text = err != nullptr && err->message != nullptr ? err->message : "未知错误";
    if (err != nullptr) g_error_free(err);
    return text;
}

}  // namespace

Status StartDetached(const std::vector<std::string>& argv, const std::filesystem::path& workdir) {
    if (argv.empty()) return Fail(Error::New("启动程序失败: 没有程序"));
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::string dir = workdir.string();
    // The grandchild reports a failed exec through the pipe; a successful
    // exec closes it (close-on-exec) with nothing written.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return Fail(Error::FromErrno("启动程序失败", errno));
    pid_t child = fork();
    if (child < 0) {
        int e = errno;
        close(fds[0]);
        close(fds[1]);
        return Fail(Error::FromErrno("启动程序失败", e));
    }
    if (child == 0) {
        close(fds[0]);
        setsid();
        pid_t grandchild = fork();
        if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
        int e = 0;
        if (!dir.empty() && chdir(dir.c_str()) != 0) e = errno;
        if (e == 0) {
            execv(args[0], args.data());
            e = errno;
        }
        [[maybe_unused]] auto n = write(fds[1], &e, sizeof e);
        _exit(127);
    }
    close(fds[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int e = 0;
    ssize_t n;
    while ((n = read(fds[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    close(fds[0]);
    if (n == static_cast<ssize_t>(sizeof e)) return Fail(Error::FromErrno("启动程序失败", e));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Fail(Error::New("启动程序失败"));
    return Ok();
}

std::optional<DesktopEntry> ReadDesktopEntry(const std::filesystem::path& file) {
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(file.c_str());
    if (info == nullptr) return std::nullopt;
    DesktopEntry out;
    out.file = file;
    if (const char* name = g_app_info_get_name(G_APP_INFO(info))) out.name = name;
    if (const char* const* types = g_app_info_get_supported_types(G_APP_INFO(info)))
        for (; *types != nullptr; ++types) out.mimeTypes.emplace_back(*types);
    if (char* exec = g_desktop_app_info_get_string(info, "Exec")) {
        int argc = 0;
        char** argv = nullptr;
        if (g_shell_parse_argv(exec, &argc, &argv, nullptr)) {
            for (int i = 0; i < argc; ++i) {
                std::string a = argv[i];
                // Field codes (%f, %U, …) stand for what a launch passes.
                if (a.size() == 2 && a[0] == '%') continue;
                out.exec.push_back(std::move(a));
            }
            g_strfreev(argv);
        }
        g_free(exec);
    }
    g_object_unref(info);
    if (out.exec.empty()) return std::nullopt;
    return out;
}

Status LaunchDesktopEntry(const std::filesystem::path& file, std::string_view uri) {
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(file.c_str());
    if (info == nullptr) return Fail(Error::New("启动程序失败: 桌面项无效"));
    GList* uris = nullptr;
    std::string u(uri);
    if (!u.empty()) uris = g_list_append(uris, u.data());
    GError* err = nullptr;
    gboolean ok = g_app_info_launch_uris(G_APP_INFO(info), uris, nullptr, &err);
    g_list_free(uris);
    g_object_unref(info);
    if (!ok) {
        Error failed = Error::WithDetail("启动程序失败", GlibErrorText(err));
        // Opening a URL names the call and the URL, as the logs of the
        // launcher's fallbacks expect.
        if (!u.empty()) return Fail(Error::Wrap("g_app_info_launch_uris \"" + u + "\" 失败", failed));
        return Fail(failed);
    }
    return Ok();
}

}  // namespace tellam::platform::desktop
