/*
 * Copies files byte by byte through POSIX descriptors and reports the stage that failed next to
 * the system error. CopyToNewFile creates the target and hands its descriptor to CopyInto, which
 * can equally take the one from MakeTempFile. RemoveDatabaseFile clears such copies away later.
 */
#include "infra/backup/file_copy.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

namespace tellam::infra::backup {

namespace fs = std::filesystem;
using platform::fs::UniqueFd;

Result<TempFile> MakeTempFile(const fs::path& dir, std::string_view prefix, std::string_view suffix) {
    std::string pattern = (dir / (std::string(prefix) + "XXXXXX" + std::string(suffix))).string();
    // mkstemps needs the six X right before the suffix and writes the chosen name over them, so
    // `pattern` holds the real path afterwards.
    int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return Fail(Error::FromErrno(dir.string(), errno));
    return TempFile{fs::path(pattern), UniqueFd(fd)};
}

Status CopyInto(const fs::path& from, UniqueFd to, CopyStage& failed) {
    failed = CopyStage::None;
    UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) {
        failed = CopyStage::OpenSource;
        return Fail(Error::FromErrno(from.string(), errno));
    }
    std::optional<Error> first;
    static constexpr size_t kChunk = 1 << 20;
    std::string buf(kChunk, '\0');
    for (;;) {
        ssize_t n = ::read(in.Get(), buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            first = Error::FromErrno(from.string(), errno);
            break;
        }
        if (n == 0) break;
        // A write may take fewer bytes than asked: if 600 of 1000 go out, the next round sends the
        // remaining 400.
        for (ssize_t done = 0; done < n && !first;) {
            ssize_t w = ::write(to.Get(), buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) first = Error::FromErrno("写入失败", errno);
            else done += w;
        }
        if (first) break;
    }
    if (first) {
        failed = CopyStage::Copy;
        return Fail(*first);
    }
    // Delayed write errors can surface only here, so the copy counts as done after both calls
    // succeed.
    if (::fsync(to.Get()) != 0 || to.Close() != 0) {
        failed = CopyStage::Close;
        return Fail(Error::FromErrno("写入失败", errno));
    }
    return Ok();
}

Status CopyToNewFile(const fs::path& from, const fs::path& to, CopyStage& failed) {
    // Opened first, so that a missing source creates nothing.
    UniqueFd probe(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!probe) {
        failed = CopyStage::OpenSource;
        return Fail(Error::FromErrno(from.string(), errno));
    }
    probe.Reset();
    // O_EXCL makes an existing file fail here, before the cleanup below, so a file that was
    // already there is never removed.
    UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out) {
        failed = CopyStage::Create;
        return Fail(Error::FromErrno(to.string(), errno));
    }
    if (auto st = CopyInto(from, std::move(out), failed); !st) {
        std::error_code ec;
        // The removal has its own error code, so the caller still gets the copy's error.
        fs::remove(to, ec);
        return st;
    }
    return Ok();
}

void RemoveDatabaseFile(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    // Appended to the whole name, as in "b.db-wal". A side file that does not exist is no error.
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        fs::path p = path;
        p += side;
        fs::remove(p, ec);
    }
}

}  // namespace tellam::infra::backup
