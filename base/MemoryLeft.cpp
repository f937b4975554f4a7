#include "base/MemoryLeft.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/Ascii.h"
#include "base/FileText.h"

namespace ovix {

namespace {

constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

struct ProcessSize {
    std::uint64_t mapped = 0;  // bytes of address space
    std::uint64_t data = 0;    // bytes of data and stack
};

// From /proc/self/statm, "size resident shared text lib data dirty" in pages;
// zero when it cannot be read.
ProcessSize processSize() {
    const std::optional<std::string> text = readFileText("/proc/self/statm");
    if (!text)
        return {};
    std::uint64_t pages[6]{};
    const char* at = text->data();
    const char* const end = at + text->size();
    for (std::uint64_t& field : pages) {
        while (at < end && *at == ' ')
            ++at;
        const auto [next, error] = std::from_chars(at, end, field);
        if (error != std::errc())
            return {};
        at = next;
    }
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return {pages[0] * page, pages[5] * page};
}

// The figure of a field of /proc/meminfo, in bytes: any field but the first,
// which no line end comes before. The file gives sizes in kB.
std::optional<std::uint64_t> meminfoBytes(std::string_view meminfo, std::string_view field) {
    const std::string label = '\n' + std::string(field) + ':';
    const std::size_t at = meminfo.find(label);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view figure = trimAsciiBlanks(meminfo.substr(at + label.size()));
    std::uint64_t kilobytes = 0;
    if (std::from_chars(figure.data(), figure.data() + figure.size(), kilobytes).ec != std::errc())
        return std::nullopt;
    return kilobytes * 1024;
}

// The memory the machine can give without taking it from other processes:
// what the kernel counts as available (free, or reclaimable from caches) and
// free swap. Without /proc, free memory alone counts.
std::uint64_t machineMemoryLeft() {
    struct sysinfo figures {};
    if (sysinfo(&figures) != 0)
        return kUnbounded;
    std::uint64_t memory = std::uint64_t{figures.freeram} * figures.mem_unit;
    if (const std::optional<std::string> meminfo = readFileText("/proc/meminfo"))
        memory = meminfoBytes(*meminfo, "MemAvailable").value_or(memory);
    return memory + std::uint64_t{figures.freeswap} * figures.mem_unit;
}

// What the soft limit of `resource` leaves above `used`.
std::uint64_t leftUnder(decltype(RLIMIT_AS) resource, std::uint64_t used) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kUnbounded;
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

}  // namespace

std::uint64_t memoryLeftToProcess() {
    const ProcessSize size = processSize();
    return std::min({machineMemoryLeft(), leftUnder(RLIMIT_AS, size.mapped), leftUnder(RLIMIT_DATA, size.data)});
}

}  // namespace ovix
