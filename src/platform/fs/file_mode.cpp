/*
 * Keeps files private to their owner, either by narrowing the mode of an existing path or by
 * creating an empty file that starts out narrow.
 */
#include "platform/fs/file_mode.h"
#include "platform/fs/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tellam::platform::fs {

Result<bool> NarrowToOwner(const std::filesystem::path& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        return Fail(Error::FromErrno("读取文件权限失败（" + path.string() + "）", errno));
    }
    if (S_ISLNK(st.st_mode) || (st.st_mode & 077) == 0) return false;
    // Keeps the owner's bits and the special bits: 0644 becomes 0600 and 0755 becomes 0700.
    if (::chmod(path.c_str(), st.st_mode & 07700) != 0) {
        return Fail(Error::FromErrno("收紧文件权限失败（" + path.string() + "）", errno));
    }
    return true;
}

Status CreatePrivateFile(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) {
        // Creation is exclusive, so EEXIST means the name is taken, and that counts as success.
        if (errno == EEXIST) return Ok();
        return Fail(Error::FromErrno("创建文件失败（" + path.string() + "）", errno));
    }
    // The umask must not widen or narrow the mode.
    ::fchmod(fd.Get(), 0600);
    return Ok();
}

}  // namespace tellam::platform::fs
