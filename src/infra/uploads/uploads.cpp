#include "infra/uploads/uploads.h"

#include "base/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "infra/sysinfo/paths.h"
#include "infra/uploads/serve_content.h"
#include "platform/fs/atomic_file.h"
#include "platform/fs/unique_fd.h"

namespace tellam::infra::uploads {
namespace {

namespace fs = platform::fs;
using platform::http::Handler;
using platform::http::Request;
using platform::http::Response;

constexpr std::string_view kPrefix = "/uploads/";

// One name directly in the folder: no separator of either kind, nothing that
// climbs or hides ("..", ".x"), no NUL that would cut the name short.
bool PlainName(std::string_view name) {
    return !name.empty() && name.front() != '.' &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

Result<std::filesystem::path> FileOf(std::string_view name) {
    if (!PlainName(name)) return Fail(ErrInvalidName);
    auto dir = TL_TRY(Dir());
    return dir / std::string(name);
}

// The real path of the file that `rest` (the decoded request path after the
// prefix) names inside `dir`, or nullopt when it names the folder itself,
// nothing, or anything that is not inside the folder once every symbolic
// link is followed.
std::optional<std::filesystem::path> Resolve(const std::filesystem::path& dir, std::string_view rest) {
    // A backslash is a separator where the pages were first written; here it
    // would be part of a name, and no saved name has one.
    if (rest.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) return std::nullopt;
    std::vector<std::string_view> parts;
    for (size_t pos = 0; pos <= rest.size();) {
        size_t slash = std::min(rest.find('/', pos), rest.size());
        std::string_view seg = rest.substr(pos, slash - pos);
        pos = slash + 1;
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();  // never above the folder
            continue;
        }
        parts.push_back(seg);
    }
    if (parts.empty()) return std::nullopt;

    std::error_code ec;
    const auto root = std::filesystem::canonical(dir, ec);
    if (ec) return std::nullopt;
    std::filesystem::path target = root;
    for (auto p : parts) target /= std::string(p);
    auto real = std::filesystem::canonical(target, ec);
    if (ec) return std::nullopt;
    auto [r, t] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (r != root.end() || t == real.end()) return std::nullopt;
    return real;
}

void serveFile(Response& resp, const Request& req, const std::filesystem::path& dir, std::string_view rest) {
    auto real = Resolve(dir, rest);
    if (!real) return NotFound(resp);
    // O_NOFOLLOW: the resolved path must not have become a link meanwhile;
    // O_NONBLOCK: a pipe in the folder must not hang the asset server.
    platform::fs::UniqueFd fd(::open(real->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return NotFound(resp);
    struct stat st{};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return NotFound(resp);
    resp.SetHeader("Cache-Control", "no-cache");
    const auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    ServeContent(req, resp, real->filename().string(), modified, static_cast<int64_t>(st.st_size), fd.Get());
}

}  // namespace

Result<std::filesystem::path> Dir() {
    auto base = sysinfo::ConfigDir();
    if (base.empty()) return Fail(ErrNoConfigDir);
    return base / "tellam" / "uploads";
}

Result<std::string> Save(std::string_view name, std::string_view data) {
    auto file = TL_TRY(FileOf(name));
    if (auto made = fs::EnsureDir(file.parent_path()); !made) {
        return Fail(Error::Wrap("创建上传目录失败", made.error()));
    }
    if (auto written = fs::WriteFileAtomic(file, data, fs::FileMode::Private); !written) {
        return Fail(Error::Wrap("写入上传文件失败", written.error()));
    }
    return std::string(name);
}

Status Remove(std::string_view name) {
    auto file = TL_TRY(FileOf(name));
    if (::unlink(file.c_str()) == 0) return Ok();
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return Ok();
    return Fail(Error::Wrap("删除上传文件失败", Error::FromErrno(file.string(), err)));
}

platform::http::Middleware Middleware(std::shared_ptr<logger::Logger> log) {
    auto dir = Dir();
    if (!dir) {
        if (log) log->Warn("解析上传目录失败，上传文件将无法访问", {{"error", dir.error()}});
        return [](Handler next) { return next; };
    }
    return [dir = *dir](Handler next) -> Handler {
        return [dir, next = std::move(next)](const Request& req, Response& resp) {
            if (req.method != "GET" && req.method != "HEAD") return next(req, resp);
            auto path = base::PercentDecode(req.path);
            if (!path) {
                // A broken escape aimed at the folder is answered here, not by the pages.
                if (req.path.starts_with(kPrefix)) return NotFound(resp);
                return next(req, resp);
            }
            if (path->size() <= 8 || !path->starts_with(kPrefix)) return next(req, resp);
            serveFile(resp, req, dir, std::string_view(*path).substr(kPrefix.size()));
        };
    };
}

}  // namespace tellam::infra::uploads
