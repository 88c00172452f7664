#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tellam::infra::sysinfo {

// Facts about the machine for the About page. A fact that cannot be read
// stays empty or 0.
struct HostInfo {
    std::string OSName;     // "Debian GNU/Linux 12 (bookworm)"
    std::string OSVersion;  // "12"
    std::string Hostname;
    uint64_t TotalMemory = 0;  // bytes of physical memory
};

HostInfo Host();

// The system's name and version from the text of an os-release file: the
// name is PRETTY_NAME, else NAME; the version is VERSION_ID.
struct OSRelease {
    std::string Name;
    std::string Version;
};
OSRelease ParseOSRelease(std::string_view text);

// Total memory in bytes from the text of /proc/meminfo (its "MemTotal"
// line, in kB); 0 when absent.
uint64_t ParseMemInfo(std::string_view text);

}  // namespace tellam::infra::sysinfo
