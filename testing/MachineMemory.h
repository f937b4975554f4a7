#pragma once
// The memory that the machine has available now, as its kernel tells it, for
// tests that hold a figure of the code against it.

#include <sys/sysinfo.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace ovix::testing {

// Bytes: MemAvailable of /proc/meminfo and free swap.
inline std::uint64_t machineMemoryAvailable() {
    std::uint64_t kilobytes = 0;
    std::ifstream meminfo("/proc/meminfo");
    for (std::string line; std::getline(meminfo, line);)
        std::sscanf(line.c_str(), "MemAvailable: %" SCNu64 " kB", &kilobytes);
    struct sysinfo figures {};
    sysinfo(&figures);
    return kilobytes * 1024 + std::uint64_t{figures.freeswap} * figures.mem_unit;
}

}  // namespace ovix::testing
