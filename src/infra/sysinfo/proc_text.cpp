/*
 * Splits line-based text into trimmed key and value pairs and reads whole files, with a failed
 * read giving empty text so that the parsers need no error path.
 */
#include "infra/sysinfo/proc_text.h"

#include "platform/fs/atomic_file.h"

namespace tellam::infra::sysinfo::detail {
namespace {

std::string_view Trim(std::string_view s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

}  // namespace

// The views given to `fn` point into `text`; what must outlive it has to be copied.
void ForEachEntry(std::string_view text, char sep,
                  const std::function<void(std::string_view key, std::string_view value)>& fn) {
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        // Only the first separator splits: "a: b: c" gives "a" and "b: c".
        auto pos = line.find(sep);
        if (pos == std::string_view::npos) continue;
        fn(Trim(line.substr(0, pos)), Trim(line.substr(pos + 1)));
    }
}

std::string ReadOrEmpty(const char* path) {
    auto text = platform::fs::ReadFile(path);
    return text ? std::move(*text) : std::string();
}

}  // namespace tellam::infra::sysinfo::detail
