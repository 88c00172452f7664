/*
 * Finds the folder for per-user sockets and locks, taking XDG_RUNTIME_DIR when it is an absolute
 * path to an existing directory, and otherwise creating or reusing one under /tmp.
 */
#include "platform/shell/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

namespace tellam::platform::shell {

Result<std::filesystem::path> RuntimeDir() {
    if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x != nullptr && x[0] == '/') {
        struct stat st {};
        if (::stat(x, &st) == 0 && S_ISDIR(st.st_mode)) return std::filesystem::path(x);
    }
    std::filesystem::path dir = fmt::format("/tmp/tellam-{}", ::getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return Fail(Error::FromErrno("创建运行目录失败（" + dir.string() + "）", errno));
    }
    struct stat st {};
    // lstat does not follow links, so a symlink under this name fails S_ISDIR instead of being
    // judged by its target.
    if (::lstat(dir.c_str(), &st) != 0) return Fail(Error::FromErrno("读取运行目录失败", errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        return Fail(fmt::format("运行目录 {} 不安全（不是本用户独有的目录）", dir.string()));
    }
    return dir;
}

}  // namespace tellam::platform::shell
