#include "base/MemoryLeft.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string>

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

// What the soft limit of `resource` leaves above `used`.
std::uint64_t leftUnder(decltype(RLIMIT_AS) resource, std::uint64_t used) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kUnbounded;
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

}  // namespace

std::uint64_t memoryLeftToProcess() {
    std::uint64_t machine = kUnbounded;
    struct sysinfo figures {};
    if (sysinfo(&figures) == 0)
        machine = (std::uint64_t{figures.totalram} + figures.totalswap) * figures.mem_unit;
    const ProcessSize size = processSize();
    return std::min({machine, leftUnder(RLIMIT_AS, size.mapped), leftUnder(RLIMIT_DATA, size.data)});
}

}  // namespace ovix
