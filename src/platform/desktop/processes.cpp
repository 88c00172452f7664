#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/desktop/client_desktop.h"
#include "platform/fs/atomic_file.h"

namespace tellam::platform::desktop {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string LastPathElement(std::string_view path) {
    auto cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// A process that ends while its files are read makes read() fail (ESRCH);
// a stream's buffer iterator would throw that out of the listing.
bool ReadWhole(const std::filesystem::path& p, std::string& out) {
    auto text = fs::ReadFile(p);
    if (!text) return false;
    out = std::move(*text);
    return true;
}

}  // namespace

bool ProcessRuns(const ProcessEntry& p, std::string_view name) {
    if (name.empty()) return false;
    // The kernel keeps only the first 15 bytes of a name.
    constexpr std::size_t kCommMax = 15;
    std::string_view shortName = name.substr(0, std::min(name.size(), kCommMax));
    if (EqualsIgnoringCase(p.comm, shortName) && (name.size() <= kCommMax || p.argv0.empty())) return true;
    return EqualsIgnoringCase(LastPathElement(p.argv0), name);
}

Result<std::vector<ProcessEntry>> ReadProcesses(const std::filesystem::path& procRoot) {
    std::error_code ec;
    std::filesystem::directory_iterator it(procRoot, ec);
    if (ec) return Fail(Error::FromErrno("读取进程列表失败", ec.value()));
    std::vector<ProcessEntry> out;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        ProcessEntry p;
        try {
            p.pid = static_cast<std::uint32_t>(std::stoul(name));
        } catch (const std::exception&) {
            continue;
        }
        if (!ReadWhole(entry.path() / "comm", p.comm)) continue;  // ended meanwhile
        while (!p.comm.empty() && (p.comm.back() == '\n' || p.comm.back() == '\0')) p.comm.pop_back();
        std::string cmdline;
        if (ReadWhole(entry.path() / "cmdline", cmdline)) p.argv0 = cmdline.substr(0, cmdline.find('\0'));
        out.push_back(std::move(p));
    }
    std::sort(out.begin(), out.end(), [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return out;
}

}  // namespace tellam::platform::desktop
