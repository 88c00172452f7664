/*
 * Counts the logical processors and picks out the model name from the text of /proc/cpuinfo,
 * asking sysconf for the number of online processors when that text lists none.
 */
#include "infra/sysinfo/cpu.h"

#include <unistd.h>

#include "infra/sysinfo/proc_text.h"

namespace tellam::infra::sysinfo {

CPUInfo ParseCPUInfo(std::string_view text) {
    CPUInfo out;
    detail::ForEachEntry(text, ':', [&](std::string_view key, std::string_view value) {
        if (key == "processor") ++out.LogicalCount;
        if (key == "model name" && out.ModelName.empty()) out.ModelName = std::string(value);
    });
    return out;
}

CPUInfo CPU() {
    CPUInfo out = ParseCPUInfo(detail::ReadOrEmpty("/proc/cpuinfo"));
    // An unreadable file ends up here too, since it is parsed as empty text.
    if (out.LogicalCount == 0) {
        long n = ::sysconf(_SC_NPROCESSORS_ONLN);
        if (n > 0) out.LogicalCount = static_cast<int>(n);
    }
    return out;
}

}  // namespace tellam::infra::sysinfo
