#include "platform/fs/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/fs/unique_fd.h"

namespace tellam::platform::fs {

Result<std::string> ReadFileBounded(const std::filesystem::path& path, std::size_t max_bytes, FollowLinks follow) {
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    if (follow == FollowLinks::No) flags |= O_NOFOLLOW;
    UniqueFd fd(::open(path.c_str(), flags));
    if (!fd) return Fail(Error::FromErrno("open", errno));
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return Fail(Error::FromErrno("fstat", errno));
    if (!S_ISREG(st.st_mode)) return Fail(ErrNotAFile);
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > max_bytes) return Fail(ErrFileTooLarge);

    // One byte past the size tells a file that grew; a file that reports
    // no size (as some system files do) is read on up to the limit.
    std::string data(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == data.size()) {
            if (got > max_bytes) break;
            data.resize(std::min(max_bytes + 1, data.size() * 2));
        }
        ssize_t n = ::read(fd.Get(), data.data() + got, data.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(Error::FromErrno("read", errno));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > max_bytes) return Fail(ErrFileTooLarge);
    data.resize(got);
    return data;
}

}  // namespace tellam::platform::fs
