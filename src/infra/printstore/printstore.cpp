/*
 * Keeps the working folders of print orders under one root and guards the way from a caller's
 * relative name to a path on disk. SafeRel cleans the text of a name, Resolve joins it to the root
 * and checks for links, and ResolveWithin, Remove and Exists all go through Resolve.
 * CreateOrderDir and CleanupOrphans work directly on the root's own entries. Names handed out are
 * relative to the root, so they can be passed back to the other methods.
 */
#include "infra/printstore/printstore.h"

#include <openssl/rand.h>
#include <sys/stat.h>

#include <cctype>
#include <ctime>
#include <vector>

#include <fmt/format.h>

#include "base/text.h"
#include "infra/sysinfo/paths.h"
#include "platform/fs/atomic_file.h"

namespace tellam::infra::printstore {

namespace fs = std::filesystem;

namespace {

bool IsSep(char c) { return c == '/' || c == '\\'; }

// Filesystem error codes on POSIX systems carry errno values, so the number can be passed on as
// one.
Error FromStd(std::string_view context, const std::error_code& ec) { return Error::FromErrno(context, ec.value()); }

}  // namespace

Result<std::string> SafeRel(std::string_view raw) {
    const std::string rel = base::TrimSpace(raw);
    if (rel.empty()) return Fail("打印文件路径为空");
    // "/x" and "\x" (network paths "\\host\x" and "//host/x" among them),
    // and a drive letter followed by a separator.
    const bool drive = rel.size() >= 3 && std::isalpha(static_cast<unsigned char>(rel[0])) && rel[1] == ':' &&
                       IsSep(rel[2]);
    if (IsSep(rel[0]) || drive) return Fail("打印文件路径不能是绝对路径");
    // Runs after the drive check, so "C:/x" is reported as absolute while "C:x" ends up here.
    if (rel.find(':') != std::string::npos) return Fail("打印文件路径包含非法字符");
    std::vector<std::string_view> pieces;
    std::string_view rest = rel;
    // Splits on both kinds of slash and drops empty pieces: "a//b\c/" gives a, b and c. The last
    // piece may have no separator after it, hence the min.
    while (!rest.empty()) {
        std::size_t i = 0;
        while (i < rest.size() && !IsSep(rest[i])) ++i;
        if (i > 0) pieces.push_back(rest.substr(0, i));
        rest.remove_prefix(std::min(i + 1, rest.size()));
    }
    for (auto p : pieces) {
        // Refused outright rather than folded: "a/../b" fails even though it would stay inside the
        // root.
        if (p == "..") return Fail("打印文件路径包含上级目录引用");
    }
    std::string clean;
    for (auto p : pieces) {
        if (p == ".") continue;
        if (!clean.empty()) clean += '/';
        clean += p;
    }
    // Names such as "." or "./." have pieces but leave nothing, and would otherwise stand for the
    // root itself.
    if (clean.empty()) return Fail("打印文件路径非法");
    return clean;
}

Result<Store> Store::New() {
    const fs::path config = sysinfo::ConfigDir();
    if (config.empty()) return Fail(Error::Wrap("获取用户配置目录", Error::New("无法确定用户配置目录")));
    return NewAt(config / "tellam" / "print-jobs");
}

Result<Store> Store::NewAt(const fs::path& root) {
    if (auto made = platform::fs::EnsureDir(root, platform::fs::DirMode::Private); !made) {
        return Fail(Error::Wrap("创建打印工作目录", made.error()));
    }
    // Resolve compares paths as text, so the root is stored absolute and without dot components.
    return Store(fs::absolute(root).lexically_normal());
}

Result<fs::path> Store::Resolve(std::string_view rel) const {
    const std::string clean = TL_TRY(SafeRel(rel));
    const fs::path joined = root_ / clean;
    const fs::path back = joined.lexically_relative(root_);
    const std::string b = back.generic_string();
    if (back.empty() || b == ".." || b.starts_with("../")) return Fail("打印文件路径越界");
    // A link anywhere below the root could lead out of it, however clean the
    // name: every component that exists must be a plain entry.
    fs::path at = root_;
    for (const auto& piece : back) {
        at /= piece;
        struct stat st {};
        // lstat reports the link itself, where stat would follow it. The walk ends at the first
        // component it cannot look up, so names not created yet still resolve.
        if (::lstat(at.c_str(), &st) != 0) break;
        if (S_ISLNK(st.st_mode)) return Fail("打印文件路径越界");
    }
    return joined;
}

Result<fs::path> Store::ResolveWithin(std::string_view base, std::string_view rel) const {
    // Cleaned by itself before joining: "/x" behind a base would become "base//x" and no longer
    // look absolute.
    const std::string inner = TL_TRY(SafeRel(rel));
    const std::string b = base::TrimSpace(base);
    return Resolve(b.empty() ? inner : b + "/" + inner);
}

Result<std::string> Store::CreateOrderDir() const {
    unsigned char raw[8];
    if (RAND_bytes(raw, sizeof raw) != 1) return Fail(Error::Wrap("生成打印目录名", Error::New("随机数不可用")));
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    std::string name = fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}-", local.tm_year + 1900, local.tm_mon + 1,
                                   local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    for (unsigned char b : raw) name += fmt::format("{:02x}", b);
    // mkdir fails if the name already exists, so two orders never end up sharing a folder.
    if (::mkdir((root_ / name).c_str(), 0700) != 0) return Fail(Error::FromErrno("创建订单工作目录", errno));
    return name;
}

Status Store::Remove(std::string_view rel) const {
    const fs::path p = TL_TRY(Resolve(rel));
    if (p.lexically_relative(root_) == ".") return Fail("拒绝删除打印工作区根目录");
    std::error_code ec;
    // A path that is already gone counts as removed, so repeating the call succeeds.
    fs::remove_all(p, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return Fail(FromStd("删除打印工作目录", ec));
    return Ok();
}

bool Store::Exists(std::string_view rel) const {
    auto p = Resolve(rel);
    // A refused name reads the same as a missing folder.
    if (!p) return false;
    struct stat st {};
    return ::lstat(p->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<int> Store::CleanupOrphans(const std::set<std::string, std::less<>>& keep,
                                  std::chrono::system_clock::duration maxAge) const {
    std::error_code ec;
    fs::directory_iterator it(root_, ec);
    // No root yet means nothing to clean, not a failure.
    if (ec == std::errc::no_such_file_or_directory) return 0;
    if (ec) return Fail(FromStd("读取打印工作目录", ec));
    const auto cutoff = std::chrono::system_clock::now() - maxAge;
    int removed = 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (name == ".cache" || keep.contains(name)) continue;
        struct stat st {};
        // A link to a folder is not a folder to lstat, so it is skipped here.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        const auto mtime = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec) +
                           std::chrono::duration_cast<std::chrono::system_clock::duration>(
                               std::chrono::nanoseconds(st.st_mtim.tv_nsec));
        // A folder's time moves when its direct entries are added, removed or renamed, not when a
        // file inside is rewritten. Orders still in use therefore belong in `keep`, whatever their
        // age.
        if (mtime > cutoff) continue;
        std::error_code rm;
        fs::remove_all(it->path(), rm);
        // A folder that could not be fully removed is left out of the count, and the sweep goes
        // on.
        if (!rm) ++removed;
    }
    return removed;
}

}  // namespace tellam::infra::printstore
