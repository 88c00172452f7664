/*
 * Replaces or creates files in one step, creates folders and reads whole files. The public write
 * functions all end in WriteAtomic, which writes a randomly named temporary file next to the
 * target, syncs and closes it, and lets MoveIntoPlace give it the final name. `failed` names the
 * current step throughout, so a caller can tell where a write stopped. Two sentinel errors,
 * wrapped into the returned ones, are what IsNotFound and IsAlreadyExists look for. A process-wide
 * fault setting lets tests make a chosen step fail.
 */
#include "platform/fs/atomic_file.h"
#include "platform/fs/unique_fd.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>

namespace tellam::platform::fs {
namespace {

// Shared by all threads, and it stays set until the next SetWriteFaultForTesting, so it affects
// every write in between.
std::atomic<WriteFault> g_fault{WriteFault::None};

// Sentinel that marks "file not found" failures of ReadFile.
const Error ErrNotFound = Error::New("文件不存在");
// Sentinel that marks a CreateFileAtomic whose target already exists.
const Error ErrExists = Error::New("文件已存在");

bool Faulted(WriteFault stage) { return g_fault.load(std::memory_order_relaxed) == stage; }

// Gives names such as "config.yaml.tmp-123". IsAtomicWriteTemporary recognises this pattern, so
// the two must change together. The generator is per thread and therefore needs no lock.
std::string TempName(const std::filesystem::path& path) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    return path.filename().string() + ".tmp-" + std::to_string(rng());
}

enum class Replace { Yes, No };

// Moves the finished temporary file into place. Without replacing, the
// kernel's no-replace rename is used; file systems that lack it get a hard
// link, which fails the same way when the target exists.
int MoveIntoPlace(const std::filesystem::path& tmp, const std::filesystem::path& path, Replace replace) {
    if (replace == Replace::Yes) return ::rename(tmp.c_str(), path.c_str());
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Only these two errors mean that the no-replace rename is unsupported. Others, EEXIST among
    // them, go back to the caller through errno.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // The link gives the finished file its second name, and removing the temporary name then
    // leaves only the target.
    if (::link(tmp.c_str(), path.c_str()) != 0) return -1;
    ::unlink(tmp.c_str());
    return 0;
}

Status WriteAtomic(const std::filesystem::path& path, std::string_view data, FileMode mode, WriteStage& failed,
                   Replace replace);

}  // namespace

void SetWriteFaultForTesting(WriteFault fault) { g_fault.store(fault); }

Status WriteFileAtomic(const std::filesystem::path& path, std::string_view data, FileMode mode) {
    WriteStage ignored = WriteStage::None;
    return WriteFileAtomic(path, data, mode, ignored);
}

Status WriteFileAtomic(const std::filesystem::path& path, std::string_view data, FileMode mode,
                       WriteStage& failed) {
    return WriteAtomic(path, data, mode, failed, Replace::Yes);
}

Status CreateFileAtomic(const std::filesystem::path& path, std::string_view data, FileMode mode,
                        WriteStage& failed) {
    return WriteAtomic(path, data, mode, failed, Replace::No);
}

bool IsAlreadyExists(const Error& err) { return err.Is(ErrExists); }

namespace {

Status WriteAtomic(const std::filesystem::path& path, std::string_view data, FileMode mode, WriteStage& failed,
                   Replace replace) {
    failed = WriteStage::None;
    // A bare file name has no parent path, so "." stands in. The temporary file has to share the
    // target's folder, because rename cannot cross file systems.
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
    const std::filesystem::path tmp = dir / TempName(path);
    // Each stage is recorded before its step is tried, so an early return leaves the right one
    // behind.
    failed = WriteStage::Create;
    if (Faulted(WriteFault::Create)) return Fail(Error::FromErrno("创建临时文件失败", EIO));
    UniqueFd file(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)));
    if (!file) return Fail(Error::FromErrno("创建临时文件失败", errno));
    const int fd = file.Get();
    // The umask must not widen or narrow what the caller asked for.
    ::fchmod(fd, static_cast<mode_t>(mode));
    // `err` is taken as an argument so that errno is read before the close and the unlink can
    // overwrite it.
    auto cleanup = [&](const char* what, int err) {
        file.Reset();
        ::unlink(tmp.c_str());
        return Fail(Error::FromErrno(what, err));
    };
    failed = WriteStage::Write;
    size_t off = 0;
    while (off < data.size()) {
        if (Faulted(WriteFault::Write)) return cleanup("写入临时文件失败", EIO);
        ssize_t n = ::write(fd, data.data() + off, data.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            return cleanup("写入临时文件失败", errno);
        }
        // A short write moves the offset on: with 10 bytes of data and 4 written, the next round
        // asks for the remaining 6.
        off += static_cast<size_t>(n);
    }
    failed = WriteStage::Sync;
    // An injected fault skips fsync altogether, so errno says nothing about it and EIO is reported
    // instead.
    if (Faulted(WriteFault::Sync) || ::fsync(fd) != 0) return cleanup("刷新文件失败", Faulted(WriteFault::Sync) ? EIO : errno);
    failed = WriteStage::Close;
    // Closing can be the first to report a lost write, so it is checked.
    if (file.Close() != 0) {
        // Saved first, since the unlink may change errno.
        int err = errno;
        ::unlink(tmp.c_str());
        return Fail(Error::FromErrno("关闭临时文件失败", err));
    }
    failed = WriteStage::Rename;
    if (Faulted(WriteFault::Rename) || MoveIntoPlace(tmp, path, replace) != 0) {
        int err = Faulted(WriteFault::Rename) ? EIO : errno;
        ::unlink(tmp.c_str());
        // Only a create turns EEXIST into the sentinel that IsAlreadyExists looks for.
        if (replace == Replace::No && err == EEXIST) return Fail(Error::Wrap("替换文件失败", ErrExists));
        return Fail(Error::FromErrno("替换文件失败", err));
    }
    // The target is in place from here on, so the write counts as done and the result of the
    // folder sync below is not reported.
    failed = WriteStage::None;
    // Make the rename itself durable.
    if (UniqueFd dfd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dfd) ::fsync(dfd.Get());
    return Ok();
}

}  // namespace

bool IsAtomicWriteTemporary(std::string_view name) {
    constexpr std::string_view kMark = ".tmp-";
    // The last mark decides: "a.tmp-1.tmp-2" is judged by "2". A mark at position 0 has no target
    // name before it and is refused.
    const size_t mark = name.rfind(kMark);
    if (mark == std::string_view::npos || mark == 0) return false;
    const std::string_view digits = name.substr(mark + kMark.size());
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

Status EnsureDir(const std::filesystem::path& dir, DirMode mode) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return Ok();
    std::filesystem::path cur;
    // Builds the path up part by part: "/a/b" is tried as "/", "/a" and "/a/b", so each parent
    // exists before its child is made.
    for (const auto& part : dir) {
        cur /= part;
        if (cur.empty() || std::filesystem::is_directory(cur, ec)) continue;
        if (::mkdir(cur.c_str(), static_cast<mode_t>(mode)) != 0) {
            int err = errno;
            // EEXIST from a file in the folder's place is still a failure.
            if (err == EEXIST && std::filesystem::is_directory(cur, ec)) continue;
            // Something other than a folder holds the name, and ENOTDIR describes that better than
            // EEXIST.
            if (err == EEXIST) err = ENOTDIR;
            return Fail(Error::FromErrno("创建目录失败（" + cur.string() + "）", err));
        }
        // The umask must not widen or narrow what the caller asked for.
        ::chmod(cur.c_str(), static_cast<mode_t>(mode));
    }
    return Ok();
}

Result<std::string> ReadFile(const std::filesystem::path& path) {
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        int err = errno;
        // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist
        // either.
        if (err == ENOENT || err == ENOTDIR) return Fail(Error::Wrap("读取文件失败", ErrNotFound));
        return Fail(Error::FromErrno("读取文件失败", err));
    }
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(file.Get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(Error::FromErrno("读取文件失败", errno));
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

bool IsNotFound(const Error& err) { return err.Is(ErrNotFound); }

}  // namespace tellam::platform::fs
