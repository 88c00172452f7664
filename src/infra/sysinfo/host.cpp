/*
 * Gathers the system's name and version, the host name and the memory size, each on its own, so
 * that one failing source leaves the other facts intact. Host does the reading and passes file
 * texts to the two parsers, which touch no files and can be run on fixed text. The os-release file
 * and the memory size each have a second source, tried when the first gives nothing.
 */
#include "infra/sysinfo/host.h"

#include <sys/sysinfo.h>
#include <unistd.h>

#include <charconv>
#include <climits>

#include "infra/sysinfo/proc_text.h"

namespace tellam::infra::sysinfo {
namespace {

// An os-release value: shell-like, optionally in single or double quotes,
// with backslash escapes inside double quotes.
std::string Unquote(std::string_view v) {
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') return std::string(v.substr(1, v.size() - 2));
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::string(v);
    v = v.substr(1, v.size() - 2);
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        // The backslash is dropped and the character after it kept as it stands; a lone backslash
        // at the very end is kept.
        if (v[i] == '\\' && i + 1 < v.size()) ++i;
        out += v[i];
    }
    return out;
}

}  // namespace

OSRelease ParseOSRelease(std::string_view text) {
    std::string pretty, name;
    OSRelease out;
    detail::ForEachEntry(text, '=', [&](std::string_view key, std::string_view value) {
        if (key == "PRETTY_NAME") pretty = Unquote(value);
        if (key == "NAME") name = Unquote(value);
        if (key == "VERSION_ID") out.Version = Unquote(value);
    });
    // Chosen after the whole text is read, so the order of the two lines does not matter.
    out.Name = pretty.empty() ? name : pretty;
    return out;
}

uint64_t ParseMemInfo(std::string_view text) {
    uint64_t bytes = 0;
    detail::ForEachEntry(text, ':', [&](std::string_view key, std::string_view value) {
        if (key != "MemTotal" || bytes != 0) return;
        uint64_t kb = 0;
        auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), kb);
        // from_chars stops at the blank before "kB"; the bound keeps the multiplication from
        // wrapping round.
        if (ec == std::errc() && kb <= UINT64_MAX / 1024) bytes = kb * 1024;
        (void)ptr;
    });
    return bytes;
}

HostInfo Host() {
    HostInfo out;
    std::string release = detail::ReadOrEmpty("/etc/os-release");
    if (release.empty()) release = detail::ReadOrEmpty("/usr/lib/os-release");
    OSRelease os = ParseOSRelease(release);
    out.OSName = std::move(os.Name);
    out.OSVersion = std::move(os.Version);

    // One byte is held back from gethostname, so a name cut short is still terminated.
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) == 0) out.Hostname = host;

    struct sysinfo si{};
    if (::sysinfo(&si) == 0) out.TotalMemory = static_cast<uint64_t>(si.totalram) * si.mem_unit;
    if (out.TotalMemory == 0) out.TotalMemory = ParseMemInfo(detail::ReadOrEmpty("/proc/meminfo"));
    return out;
}

}  // namespace tellam::infra::sysinfo
