/*
 * Walks a folder tree once, deleting leftover temporaries of atomic writes and narrowing the mode
 * of other regular files and folders. Tidy drives the walk and hands entries to RemoveTemporary or
 * Narrow, which record their results in one shared Findings. After the walk that record becomes at
 * most one log line per kind of change. A failure on one entry is counted and the walk goes on.
 */
#include "infra/datafolder/tidy.h"

#include <unistd.h>

#include <cerrno>

#include <system_error>
#include <vector>

#include "platform/fs/atomic_file.h"
#include "platform/fs/file_mode.h"

namespace tellam::infra::datafolder {
namespace {

namespace stdfs = std::filesystem;

// A log line names at most this many paths; the count says the rest.
constexpr size_t kNamedPaths = 20;

nlohmann::ordered_json Named(const std::vector<stdfs::path>& paths) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (size_t i = 0; i < paths.size() && i < kNamedPaths; ++i) out.push_back(paths[i].string());
    return out;
}

struct Findings {
    std::vector<stdfs::path> narrowed;
    std::vector<stdfs::path> removed;
    // Shared by Narrow and RemoveTemporary, so the two together write at most kNamedPaths
    // warnings; later failures are only counted.
    size_t failures = 0;
};

void Narrow(const stdfs::path& path, const logger::Logger& log, Findings& found) {
    auto narrowed = platform::fs::NarrowToOwner(path);
    if (!narrowed) {
        if (found.failures++ < kNamedPaths) log.Warn("收紧数据目录权限失败", {{"error", narrowed.error()}});
    } else if (*narrowed) {
        found.narrowed.push_back(path);
    }
}

void RemoveTemporary(const stdfs::path& path, const logger::Logger& log, Findings& found) {
    // ENOENT means the file vanished after it was listed, which counts neither as a removal nor as
    // a failure.
    if (::unlink(path.c_str()) == 0) {
        found.removed.push_back(path);
    } else if (errno != ENOENT && found.failures++ < kNamedPaths) {
        log.Warn("删除残留的临时文件失败", {{"file", path.string()}, {"error", Error::FromErrno(path.string(), errno)}});
    }
}

}  // namespace

void Tidy(const stdfs::path& dir, const logger::Logger& log) {
    std::error_code ec;
    // symlink_status does not follow links, so a link standing in for the folder is left alone, as
    // is a missing folder.
    if (!stdfs::is_directory(stdfs::symlink_status(dir, ec))) return;
    Findings found;
    // The iterator below yields only what lies inside the folder, so the folder itself is narrowed
    // here.
    Narrow(dir, log, found);
    // The web engine's own folder holds no temporaries of ours.
    const std::string engine = (dir / "webview2").string() + "/";
    stdfs::recursive_directory_iterator it(dir, stdfs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != stdfs::recursive_directory_iterator(); it.increment(ec)) {
        const stdfs::path path = it->path();
        const stdfs::file_status st = it->symlink_status(ec);
        if (ec) break;
        // The slash ending `engine` limits the match to that folder: "webview2-old/a" does not
        // start with it. Temporaries inside it fall through to Narrow, while symlinks and sockets
        // match neither branch.
        if (stdfs::is_regular_file(st) && platform::fs::IsAtomicWriteTemporary(path.filename().string()) &&
            path.string().rfind(engine, 0) != 0) {
            RemoveTemporary(path, log, found);
        } else if (stdfs::is_regular_file(st) || stdfs::is_directory(st)) {
            Narrow(path, log, found);
        }
    }
    if (ec) log.Warn("遍历数据目录失败", {{"dir", dir.string()}, {"error", SystemError(ec.value())}});
    if (!found.narrowed.empty()) {
        log.Info("数据目录中有其他用户可以访问的文件或文件夹，已改为仅本用户可用",
                 {{"count", found.narrowed.size()}, {"paths", Named(found.narrowed)}});
    }
    if (!found.removed.empty()) {
        log.Info("已删除上次保存中断时留下的临时文件",
                 {{"count", found.removed.size()}, {"files", Named(found.removed)}});
    }
}

}  // namespace tellam::infra::datafolder
