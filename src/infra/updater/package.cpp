/*
 * Checks an update package and, on request, unpacks it, with one routine for both so that they
 * apply the same rules. Walk streams the archive once: each entry passes the count, name, link,
 * type and size tests before its data is read, then its first bytes are tested as an ELF head.
 * When unpacking, the data goes to disk as it is read and the closed file is tested again. Whether
 * the required files were present is known only after the last entry, so a failure can come when
 * files are already written.
 */
#include "infra/updater/package.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "base/text.h"
#include "platform/fs/unique_fd.h"
#include "platform/fs/append_file.h"

namespace tellam::infra::updater {

namespace {

namespace fs = std::filesystem;

// Freeing a read archive also closes it, so every early return in Walk releases the file.
struct ArchiveDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};

// Enough to reach the two-byte machine field at offsets 18 and 19.
constexpr size_t kElfHead = 20;

// An exact, case-sensitive match, so a name that still holds a folder part is never allowed.
bool Allowed(std::string_view name) {
    return std::any_of(std::begin(kPackageFiles), std::end(kPackageFiles),
                       [&](const char* f) { return name == f; });
}

// The entry's name at the top of the archive, "./" dropped; empty for the
// archive's own top folder entry.
Result<std::string> TopName(archive_entry* e) {
    const char* raw = archive_entry_pathname(e);
    std::string name = raw ? raw : "";
    if (name.empty() || name.front() == '/') return Fail(ErrPackageUnsafeEntry);
    while (name.starts_with("./")) name.erase(0, 2);
    while (name.ends_with('/')) name.pop_back();
    if (name == ".") return std::string();
    // Compares whole path parts: "a/../b" is refused, while "a..b" passes this test.
    for (size_t start = 0; start <= name.size();) {
        size_t slash = name.find('/', start);
        std::string_view part = std::string_view(name).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") return Fail(ErrPackageUnsafeEntry);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return name;
}

// Reads every entry of `archivePath`; with `dir`, writes the files there.
Result<std::vector<PackageFile>> Walk(const fs::path& archivePath, const fs::path* dir) {
    std::unique_ptr<archive, ArchiveDeleter> a(archive_read_new());
    if (!a) return Fail("无法读取更新包");
    // With just these enabled, an archive of another format, such as zip, is not recognised and
    // ends in ErrPackageUnsupported.
    archive_read_support_filter_gzip(a.get());
    archive_read_support_format_tar(a.get());
    if (archive_read_open_filename(a.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK) {
        return Fail(Error::WithDetail(ErrPackageUnsupported.Text(), archive_error_string(a.get()) ? archive_error_string(a.get()) : "", ErrPackageUnsupported));
    }
    std::vector<PackageFile> files;
    std::set<std::string> seen;
    int entries = 0;
    int64_t total = 0;
    std::vector<char> buf(64 * 1024);
    while (true) {
        archive_entry* e = nullptr;
        int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF) break;
        // Warnings from the library are refused as well, not just fatal errors.
        if (r != ARCHIVE_OK) {
            return Fail(Error::WithDetail(ErrPackageUnsupported.Text(), archive_error_string(a.get()) ? archive_error_string(a.get()) : "", ErrPackageUnsupported));
        }
        // Counts folder entries too, and stops at entry 101.
        if (++entries > kMaxPackageEntries) return Fail(ErrPackageTooLarge);
        std::string name = TL_TRY(TopName(e));
        mode_t type = archive_entry_filetype(e);
        // Tested apart from the type, because a hard link in a tar archive may carry the type of a
        // regular file.
        if (archive_entry_hardlink(e) != nullptr || archive_entry_symlink(e) != nullptr) return Fail(ErrPackageUnsafeEntry);
        if (type == AE_IFDIR) {
            // Only the archive's own top folder, whose name is empty here, is let through.
            if (!name.empty()) return Fail(ErrPackageUnsupported);
            continue;
        }
        if (type != AE_IFREG) return Fail(ErrPackageUnsafeEntry);
        // The failed insert catches a second entry of the same name.
        if (!Allowed(name) || !seen.insert(name).second) return Fail(ErrPackageUnsupported);
        // An early refusal from the declared size; the read loop still counts real bytes.
        // Subtracting on the right avoids overflow in the sum: with 500 MiB already read of 512,
        // an entry declaring 13 MiB fails before its file is created.
        if (archive_entry_size_is_set(e) && archive_entry_size(e) > kMaxPackageBytes - total) return Fail(ErrPackageTooLarge);

        platform::fs::UniqueFd out;
        if (dir != nullptr) {
            // Owner-only while it is written; never through a link, never
            // over something already there.
            int fd = ::open((*dir / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
            if (fd < 0) return Fail(Error::FromErrno("写入更新文件失败", errno));
            out = platform::fs::UniqueFd(fd);
        }
        std::string head;
        int64_t size = 0;
        while (true) {
            la_ssize_t n = archive_read_data(a.get(), buf.data(), buf.size());
            if (n < 0) return Fail(Error::WithDetail(ErrPackageUnsupported.Text(), archive_error_string(a.get()) ? archive_error_string(a.get()) : "", ErrPackageUnsupported));
            if (n == 0) break;
            size += n;
            total += n;
            if (total > kMaxPackageBytes) return Fail(ErrPackageTooLarge);
            // A read may return fewer than 20 bytes, so the head is gathered over several: 12
            // bytes, then 8 more.
            if (head.size() < kElfHead) head.append(buf.data(), std::min<size_t>(kElfHead - head.size(), static_cast<size_t>(n)));
            if (out) TL_CHECK(platform::fs::WriteAll(out.Get(), std::string_view(buf.data(), static_cast<size_t>(n))));
        }
        // An empty or very short file fails here too, as its head never fills.
        if (!IsX8664ElfHead(head)) return Fail(ErrPackageUnsupported);
        if (out) {
            // Set-id bits of the archive are never carried over.
            mode_t mode = (archive_entry_perm(e) & 0777) | 0700;
            // Setting the mode on the open descriptor is not subject to the umask, and the sync
            // must come before the descriptor is closed.
            if (::fchmod(out.Get(), mode & ~mode_t(S_ISUID | S_ISGID | S_ISVTX)) != 0 || ::fsync(out.Get()) != 0) {
                return Fail(Error::FromErrno("写入更新文件失败", errno));
            }
            out.Reset();
            // Reads the head back from disk, so it has to follow the close above.
            if (!IsX8664Elf(*dir / name)) return Fail(ErrPackageUnsupported);
        }
        files.push_back({name, size});
    }
    // "pagewell" may be absent; these two may not.
    if (!seen.contains("tellam") || !seen.contains("tellam-gtk.so")) return Fail(ErrPackageUnsupported);
    return files;
}

}  // namespace

bool IsPackageName(std::string_view filename) { return base::AsciiLower(filename).ends_with(".tar.gz"); }

bool IsX8664ElfHead(std::string_view head) {
    if (head.size() < kElfHead) return false;
    // The literal is split because "E" is a hex digit and would otherwise be read as part of the
    // \x escape.
    if (std::memcmp(head.data(), "\x7f" "ELF", 4) != 0) return false;
    if (head[4] != 2 || head[5] != 1) return false;  // 64-bit, little-endian
    // The casts keep bytes above 127 from turning negative; the low byte comes first, so 62 and 0
    // give 62.
    unsigned machine = static_cast<unsigned char>(head[18]) | (static_cast<unsigned char>(head[19]) << 8);
    return machine == 62;  // EM_X86_64
}

// A link as the last path part, an unreadable file and one shorter than the head all give false.
bool IsX8664Elf(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    platform::fs::UniqueFd guard(fd);
    char head[kElfHead];
    ssize_t n = ::pread(fd, head, sizeof head, 0);
    return n == static_cast<ssize_t>(sizeof head) && IsX8664ElfHead(std::string_view(head, sizeof head));
}

Result<std::vector<PackageFile>> CheckPackage(const fs::path& archive) { return Walk(archive, nullptr); }

// On failure, files already written stay in `dir`; clearing them is left to the caller. A file of
// the same name already there makes the call fail.
Result<std::vector<PackageFile>> UnpackPackage(const fs::path& archive, const fs::path& dir) {
    return Walk(archive, &dir);
}

}  // namespace tellam::infra::updater
