/*
 * Finds, downloads, verifies and installs a newer release, then starts it in place of the running
 * program. Check keeps a newer manifest in offered_, DownloadAndStage turns it into a verified
 * package recorded in staged_, and InstallStaged unpacks that and swaps the program's files by
 * rename. Restart installs and then asks the host to quit; RunRelaunch later replaces the process
 * image, and only if an install was recorded. The engine's mu_ guards offered_ and staged_, while
 * a process-wide record with its own mutex carries the install over to RunRelaunch.
 */
#include "infra/updater/engine.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "infra/updater/fetch.h"
#include "infra/updater/package.h"
#include "infra/updater/version.h"
#include "platform/fs/append_file.h"
#include "platform/fs/atomic_file.h"
#include "platform/fs/read_file.h"
#include "platform/fs/unique_fd.h"

namespace tellam::infra::updater {

namespace fs = std::filesystem;
using platform::fs::UniqueFd;

namespace {

constexpr const char* kStagedName = "update.tar.gz";
constexpr const char* kPartName = "download.part";
constexpr const char* kPreviousSuffix = ".previous";

// Works piece by piece, so a download can be hashed while it arrives. Final returns the raw digest
// bytes, not hexadecimal text, and ends the computation. Every algorithm name other than "sha512"
// selects SHA-256.
class Hasher {
public:
    explicit Hasher(std::string_view algo) : ctx_(EVP_MD_CTX_new()) {
        EVP_DigestInit_ex(ctx_, algo == "sha512" ? EVP_sha512() : EVP_sha256(), nullptr);
    }
    ~Hasher() { EVP_MD_CTX_free(ctx_); }
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;
    void Update(std::string_view data) { EVP_DigestUpdate(ctx_, data.data(), data.size()); }
    std::string Final() {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        EVP_DigestFinal_ex(ctx_, out, &n);
        return std::string(reinterpret_cast<char*>(out), n);
    }

private:
    EVP_MD_CTX* ctx_;
};

Result<std::string> DigestOfFile(const fs::path& path, std::string_view algo) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Fail(Error::FromErrno("读取更新包失败", errno));
    UniqueFd guard(fd);
    Hasher h(algo);
    std::string buf(64 * 1024, '\0');
    while (true) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        // A signal interrupted the read before any data came; this is not an error, so it is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(Error::FromErrno("读取更新包失败", errno));
        if (n == 0) break;
        h.Update(std::string_view(buf.data(), static_cast<size_t>(n)));
    }
    return h.Final();
}

// A folder of ours for update files: a real folder (no link), owned by us,
// 0700. Anything else at that place is removed and the folder made anew.
Status EnsureOwnFolder(const fs::path& dir) {
    struct stat st{};
    // lstat describes the entry itself, so a link to a suitable folder does not count as a folder.
    if (::lstat(dir.c_str(), &st) == 0) {
        // The mask takes in the setuid, setgid and sticky bits too: a folder with mode 02700 is
        // made anew.
        if (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700) return Ok();
        std::error_code ec;
        if (S_ISDIR(st.st_mode)) {
            fs::remove_all(dir, ec);
        } else {
            fs::remove(dir, ec);
        }
        if (ec) return Fail(Error::WithDetail("更新缓存目录无法重建", ec.message()));
    } else if (errno != ENOENT) {
        return Fail(Error::FromErrno("更新缓存目录无法访问", errno));
    }
    TL_CHECK(platform::fs::EnsureDir(dir.parent_path(), platform::fs::DirMode::Private));
    // mkdir fails if something has appeared at this path meanwhile, so a folder made by someone
    // else is not taken over.
    if (::mkdir(dir.c_str(), 0700) != 0) return Fail(Error::FromErrno("创建更新缓存目录失败", errno));
    return Ok();
}

// Creates and removes a real file, which also reveals what permission bits would not show, such as
// a read-only mount.
Status ProbeWritable(const fs::path& dir) {
    std::string tmpl = (dir / ".tellam-update-probe-XXXXXX").string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return Fail("程序所在文件夹不可写，无法自动更新：" + dir.string());
    ::close(fd);
    ::unlink(tmpl.c_str());
    return Ok();
}

// The files one install replaced, for putting them back.
struct Replaced {
    fs::path target;
    // False for a file the update added; PutBack then deletes it instead of renaming an old one
    // back.
    bool hadPrevious = false;
};

// What InstallStaged leaves for RunRelaunch; `mu` guards the other fields.
struct Relaunch {
    std::mutex mu;
    bool pending = false;
    Installation install;
    std::vector<Replaced> replaced;
    std::string failReplace;  // test aid
};

Relaunch& Pending() {
    static Relaunch r;
    return r;
}

// The suffix follows the full name, so "tellam" becomes "tellam.previous" in the same folder and
// can be renamed within one file system.
fs::path Previous(const fs::path& target) { return fs::path(target.string() + kPreviousSuffix); }

// Undoes the replacements, last one first.
void PutBack(const std::vector<Replaced>& replaced) {
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
        if (it->hadPrevious) {
            ::rename(Previous(it->target).c_str(), it->target.c_str());
        } else {
            ::unlink(it->target.c_str());
        }
    }
}

// The copy is made in the target's own folder because a rename replaces a file atomically only
// within one file system. `tmp` is set as soon as the file exists, so the caller can delete it
// after a later failure; left empty, it means nothing was created.
Status CopyToTemporary(const fs::path& from, const fs::path& dir, std::string_view name, fs::path& tmp) {
    std::string tmpl = (dir / ("." + std::string(name) + ".update-XXXXXX")).string();
    int out = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (out < 0) return Fail(Error::FromErrno("写入更新文件失败", errno));
    UniqueFd outGuard(out);
    tmp = tmpl;
    int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return Fail(Error::FromErrno("读取更新文件失败", errno));
    UniqueFd inGuard(in);
    struct stat st{};
    if (::fstat(in, &st) != 0) return Fail(Error::FromErrno("读取更新文件失败", errno));
    std::string buf(256 * 1024, '\0');
    while (true) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(Error::FromErrno("读取更新文件失败", errno));
        if (n == 0) break;
        TL_CHECK(platform::fs::WriteAll(out, std::string_view(buf.data(), static_cast<size_t>(n))));
    }
    // mkostemp creates the file as 0600, so the mode is set here: 0644 becomes 0755 and 0775
    // stays. The data is synced before the caller renames the file into place, and close is
    // checked because it can report a write error late.
    if (::fchmod(out, (st.st_mode & 0777) | 0755) != 0 || ::fsync(out) != 0 || outGuard.Close() != 0) {
        return Fail(Error::FromErrno("写入更新文件失败", errno));
    }
    return Ok();
}

}  // namespace

Installation CurrentInstallation() {
    Installation in;
    std::error_code ec;
    // The kernel's link follows a renamed executable, so after an install it would name the
    // ".previous" file; this must be read before that.
    in.program = fs::read_symlink("/proc/self/exe", ec);
    if (auto cmdline = platform::fs::ReadFile("/proc/self/cmdline")) {
        std::string_view rest = *cmdline;
        bool first = true;
        while (!rest.empty()) {
            size_t nul = rest.find('\0');
            std::string_view arg = rest.substr(0, nul);
            // The first argument is the program's own name, which RunRelaunch supplies again from
            // the path. Empty arguments in the middle are kept.
            if (!first) in.args.emplace_back(arg);
            first = false;
            if (nul == std::string_view::npos) break;
            rest.remove_prefix(nul + 1);
        }
    }
    return in;
}

void RemovePreviousFiles(const fs::path& programDir) {
    // With an empty folder the names would be relative and files in the working folder would be
    // deleted.
    if (programDir.empty()) return;
    for (const char* name : kPackageFiles) {
        ::unlink(Previous(programDir / name).c_str());
    }
}

fs::path DefaultStagingDir() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // Relative values are passed over; with no absolute one the result is empty, which
    // StagingFolder reports as an error when given it.
    if (cache != nullptr && cache[0] == '/') return fs::path(cache) / "tellam" / "update";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return fs::path(home) / ".cache" / "tellam" / "update";
    return {};
}

FeedEngine::FeedEngine(FeedEngineOptions opts) : opts_(std::move(opts)) {}

// The lock is not held during the fetch. A failed request or an invalid manifest returns before
// offered_ is touched, so an earlier offer survives it.
Result<std::optional<EngineRelease>> FeedEngine::Check(std::chrono::milliseconds timeout) {
    std::string url = ManifestURL(opts_.feedURL, opts_.version);
    std::string body;
    FetchOptions f;
    f.accept = "application/json";
    f.timeout = timeout;
    f.stop = opts_.stop;
    f.onHead = [](int, int64_t length) -> Status {
        if (length > kMaxManifestBytes) return Fail(ErrManifestTooLarge);
        return Ok();
    };
    f.onData = [&body](std::string_view data) -> Status {
        // Counted again as data arrives, since the length announced in the head may be missing or
        // wrong.
        if (static_cast<int64_t>(body.size() + data.size()) > kMaxManifestBytes) return Fail(ErrManifestTooLarge);
        body.append(data);
        return Ok();
    };
    auto got = TL_TRY(Fetch(url, f));
    // Both statuses are taken as "no update", and an earlier offer is withdrawn.
    if (got.status == 204 || got.status == 404) {
        std::lock_guard lock(mu_);
        offered_.reset();
        return std::optional<EngineRelease>();
    }
    if (got.status < 200 || got.status > 299) {
        return Fail("更新源返回错误状态：" + std::to_string(got.status));
    }
    Manifest m = TL_TRY(ParseManifest(body, got.url));
    auto newer = CompareSemver(m.version, opts_.version);
    if (!newer) return Fail("更新清单的版本号无效：" + m.version);
    std::lock_guard lock(mu_);
    // An equal version is no update, and an older one is not offered as a downgrade.
    if (*newer <= 0) {
        offered_.reset();
        return std::optional<EngineRelease>();
    }
    // Copied out before the manifest is moved into offered_ on the next line.
    EngineRelease r{m.version, m.name, m.notes, m.publishedAt};
    offered_ = std::move(m);
    return std::optional<EngineRelease>(std::move(r));
}

Result<fs::path> FeedEngine::StagingFolder() {
    if (opts_.stagingDir.empty()) return Fail("无法确定更新缓存目录");
    TL_CHECK(EnsureOwnFolder(opts_.stagingDir));
    return opts_.stagingDir;
}

Status FeedEngine::Download(const Artifact& a, const fs::path& to, const ProgressFn& progress) {
    int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Fail(Error::FromErrno("写入更新包失败", errno));
    UniqueFd out(fd);
    // A declared size of 0 means unknown, which leaves only the general limit. With a declared
    // size of 1000 below that limit, the piece that would bring the total to 1001 is refused.
    const int64_t cap = a.size > 0 ? std::min(a.size, kMaxDownloadBytes) : kMaxDownloadBytes;
    Hasher hash(a.digestAlgo);
    EngineProgress p;
    const auto started = std::chrono::steady_clock::now();
    FetchOptions f;
    f.accept = "application/octet-stream";
    f.stallWindow = opts_.stallWindow;
    f.stop = opts_.stop;
    f.onHead = [&](int status, int64_t length) -> Status {
        if (status < 200 || status > 299) return Fail("下载更新包失败：服务器返回状态 " + std::to_string(status));
        if (length > cap) return Fail(ErrPayloadTooLarge);
        p.total = a.size > 0 ? a.size : length;
        return Ok();
    };
    f.onData = [&](std::string_view data) -> Status {
        // Tested before the write, so the file never grows beyond the cap.
        if (p.written + static_cast<int64_t>(data.size()) > cap) return Fail(ErrPayloadTooLarge);
        hash.Update(data);
        TL_CHECK(platform::fs::WriteAll(out.Get(), data));
        p.written += static_cast<int64_t>(data.size());
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The average in bytes per second since the start, not the current speed.
        p.rate = secs > 0 ? static_cast<double>(p.written) / secs : 0;
        if (progress) progress(p);
        return Ok();
    };
    TL_TRY(Fetch(a.url, f));
    if (p.written == 0) return Fail(ErrPayloadEmpty);
    // This also catches a transfer that ended early, as the byte count is not compared with the
    // declared size.
    if (hash.Final() != a.digest) return Fail(ErrDigestMismatch);
    if (::fsync(out.Get()) != 0 || out.Close() != 0) return Fail(Error::FromErrno("写入更新包失败", errno));
    return Ok();
}

Status FeedEngine::DownloadAndStage(const ProgressFn& progress) {
    std::optional<Manifest> offered;
    {
        std::lock_guard lock(mu_);
        // Works on a copy, so the lock is free during the download and a Check running meanwhile
        // cannot change the artifact halfway.
        offered = offered_;
    }
    if (!offered) return Fail(ErrNothingToDownload);
    const Artifact& a = offered->artifact;
    // Found before a byte is fetched: an update that could never be installed
    // is not worth downloading.
    TL_CHECK(ProbeWritable(opts_.install.program.parent_path()));
    if (!IsPackageName(a.filename)) return Fail(ErrPackageUnsupported);
    fs::path dir = TL_TRY(StagingFolder());
    fs::path part = dir / kPartName;
    fs::path staged = dir / kStagedName;
    {
        std::lock_guard lock(mu_);
        // The record goes before its file, so a failed download leaves no staged package to
        // install.
        staged_.reset();
    }
    ::unlink(staged.c_str());
    // The steps are gathered in one function so that a failure in any of them reaches the single
    // removal of the partial file below.
    auto done = [&]() -> Status {
        TL_CHECK(Download(a, part, progress));
        TL_TRY(CheckPackage(part));
        // The folder is looked at again: it may have been swapped meanwhile.
        TL_CHECK(EnsureOwnFolder(dir));
        // The final name appears only after the digest and the package check have passed.
        if (::rename(part.c_str(), staged.c_str()) != 0) return Fail(Error::FromErrno("保存更新包失败", errno));
        return Ok();
    }();
    if (!done) {
        ::unlink(part.c_str());
        return done;
    }
    std::lock_guard lock(mu_);
    staged_ = Staged{staged, a, offered->version};
    return Ok();
}

Status FeedEngine::InstallStaged() {
    std::optional<Staged> staged;
    {
        std::lock_guard lock(mu_);
        staged = staged_;
    }
    if (!staged) return Fail("更新包尚未就绪");
    fs::path dir = TL_TRY(StagingFolder());
    struct stat st{};
    if (::lstat(staged->file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Fail(Error::New("更新包已不在缓存目录中"));
    // Hashed again because any amount of time may have passed since the download.
    if (TL_TRY(DigestOfFile(staged->file, staged->artifact.digestAlgo)) != staged->artifact.digest) {
        return Fail(ErrDigestMismatch);
    }
    std::string tmpl = (dir / "unpack-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) return Fail(Error::FromErrno("创建解压目录失败", errno));
    fs::path unpacked = tmpl;
    // Removes the unpacked files on every way out, including the early returns of TL_TRY.
    struct Cleanup {
        fs::path p;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } cleanup{unpacked};
    auto files = TL_TRY(UnpackPackage(staged->file, unpacked));

    const fs::path program = opts_.install.program;
    const fs::path programDir = program.parent_path();
    std::string failName;
    {
        std::lock_guard lock(Pending().mu);
        failName = Pending().failReplace;
    }
    std::vector<Replaced> replaced;
    for (const PackageFile& f : files) {
        // The package's "tellam" replaces the running program under whatever name it has; the
        // other files go beside it.
        fs::path target = f.name == "tellam" ? program : programDir / f.name;
        fs::path tmp;
        Status copied = CopyToTemporary(unpacked / f.name, programDir, f.name, tmp);
        Status st = copied;
        if (st) {
            Replaced r{target, false};
            struct stat old{};
            r.hadPrevious = ::lstat(target.c_str(), &old) == 0;
            ::unlink(Previous(target).c_str());
            // The simulated failure comes before this target is moved, so only the files replaced
            // earlier need putting back.
            if (f.name == failName) {
                errno = EACCES;
                st = Fail(Error::FromErrno("替换程序文件失败", errno));
            } else if (r.hadPrevious && ::rename(target.c_str(), Previous(target).c_str()) != 0) {
                st = Fail(Error::FromErrno("替换程序文件失败", errno));
            } else if (::rename(tmp.c_str(), target.c_str()) != 0) {
                st = Fail(Error::FromErrno("替换程序文件失败", errno));
                // This target is already moved aside but not yet in `replaced`, so PutBack would
                // miss it and it is restored here.
                if (r.hadPrevious) ::rename(Previous(target).c_str(), target.c_str());
            } else {
                replaced.push_back(r);
            }
        }
        if (!st) {
            if (!tmp.empty()) ::unlink(tmp.c_str());
            // One failed file undoes the whole install, so old and new files are not left mixed.
            PutBack(replaced);
            return st;
        }
    }
    // Syncing the folder makes the renames themselves durable; if it cannot be opened the install
    // still counts.
    if (int d = ::open(programDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
        ::fsync(d);
        ::close(d);
    }
    std::lock_guard lock(Pending().mu);
    // Set only after every file is in place, so RunRelaunch never starts a half-finished install.
    Pending().pending = true;
    Pending().install = opts_.install;
    Pending().replaced = std::move(replaced);
    return Ok();
}

Status FeedEngine::Restart() {
    // A failed install returns here, before quit is called, and the running program carries on.
    TL_CHECK(InstallStaged());
    if (opts_.quit) opts_.quit();
    return Ok();
}

bool RelaunchPending() {
    std::lock_guard lock(Pending().mu);
    return Pending().pending;
}

void RunRelaunch() {
    Installation install;
    std::vector<Replaced> replaced;
    {
        std::lock_guard lock(Pending().mu);
        if (!Pending().pending) return;
        // Cleared at once, so a second call does nothing.
        Pending().pending = false;
        install = Pending().install;
        replaced = Pending().replaced;
    }
    std::vector<std::string> args;
    args.push_back(install.program.string());
    args.insert(args.end(), install.args.begin(), install.args.end());
    std::vector<char*> argv;
    // The pointers refer to the strings in `args`, which must neither grow nor be destroyed before
    // execv.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(install.program.c_str(), argv.data());
    // The new program cannot start here: the previous one comes back.
    const int first = errno;
    // execv returns only on failure. Once the files are renamed back, the same path names the
    // earlier program, so `argv` is used again unchanged.
    PutBack(replaced);
    ::execv(install.program.c_str(), argv.data());
    std::fprintf(stderr, "tellam: 无法启动更新后的程序（%s），也无法恢复原程序（%s）\n", std::strerror(first),
                 std::strerror(errno));
}

// Makes InstallStaged fail at the package file of this name; the setting lasts until it is
// changed.
void FailReplaceForTesting(std::string name) {
    std::lock_guard lock(Pending().mu);
    Pending().failReplace = std::move(name);
}

}  // namespace tellam::infra::updater
