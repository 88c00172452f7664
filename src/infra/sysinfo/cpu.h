#pragma once

#include <string>
#include <string_view>

namespace tellam::infra::sysinfo {

// The processor for the About page. A fact that cannot be read stays empty or 0.
struct CPUInfo {
    std::string ModelName;
    int LogicalCount = 0;
};

CPUInfo CPU();

// The model name (the first "model name" entry) and the number of logical
// processors (the "processor" entries) from the text of /proc/cpuinfo.
CPUInfo ParseCPUInfo(std::string_view text);

}  // namespace tellam::infra::sysinfo
