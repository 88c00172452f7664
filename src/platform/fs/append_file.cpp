/*
 * Opens log-like files for appending and writes whole buffers to them, passing failures on as bare
 * system errors.
 */
#include "platform/fs/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tellam::platform::fs {

Result<UniqueFd> OpenForAppend(const std::filesystem::path& path, FileMode mode) {
    const auto bits = static_cast<mode_t>(mode);
    // O_EXCL tells a new file from an existing one: only a file created here reaches the fchmod,
    // while EEXIST leads to a plain open that leaves the mode alone.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, bits));
    if (fd) {
        // The umask must not change what the caller asked for.
        ::fchmod(fd.Get(), bits);
    } else if (errno == EEXIST) {
        fd.Reset(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    }
    if (!fd) return Fail(SystemError(errno));
    return fd;
}

Status WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(SystemError(errno));
        // No progress counts as an I/O error, since retrying could loop forever.
        if (n == 0) return Fail(SystemError(EIO));
        data.remove_prefix(static_cast<size_t>(n));
    }
    return Ok();
}

}  // namespace tellam::platform::fs
