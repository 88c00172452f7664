/*
 * Walks a colon-separated folder list from left to right and returns the first joined path that
 * stat, which follows symbolic links, reports as a regular file and access lets this process
 * execute.
 */
#include "platform/process/find_on_path.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tellam::platform::process {

std::optional<std::filesystem::path> FindOnPath(std::string_view name, std::string_view searchPath) {
    // A slash would make the name a path of its own instead of something to look up.
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    std::size_t start = 0;
    // With `<=`, an empty last element still gets its turn; then `start` becomes size + 1 and the
    // loop ends.
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(':', start);
        if (end == std::string_view::npos) end = searchPath.size();
        std::string_view dir = searchPath.substr(start, end - start);
        // An empty element would mean the current folder: never searched.
        if (!dir.empty() && dir.front() == '/') {
            std::filesystem::path p = std::filesystem::path(dir) / name;
            struct stat st {};
            if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0) return p;
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace tellam::platform::process
