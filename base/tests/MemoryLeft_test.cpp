#include "base/MemoryLeft.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "testing/MachineMemory.h"

namespace {

constexpr std::uint64_t kSlack = std::uint64_t{64} << 20;

// Bytes of address space, and of data and stack, that the process holds.
std::uint64_t inUse(decltype(RLIMIT_AS) resource) {
    std::uint64_t pages[6]{};
    std::ifstream statm("/proc/self/statm");
    for (std::uint64_t& field : pages)
        statm >> field;
    return pages[resource == RLIMIT_AS ? 0 : 5] * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Never more than the machine has available (which other processes change
// meanwhile: the larger of the figures before and after counts), and no more
// than either limit leaves when it is set a little above what the process
// holds.
TEST(MemoryLeft, IsHeldToWhatTheMachineHasAvailableAndToEachLimitOfTheProcess) {
    const std::uint64_t before = ovix::testing::machineMemoryAvailable();
    const std::uint64_t left = ovix::memoryLeftToProcess();
    const std::uint64_t after = ovix::testing::machineMemoryAvailable();
    EXPECT_GT(left, kSlack);
    EXPECT_LE(left, std::max(before, after) + kSlack);

    for (const auto resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit saved{};
        ASSERT_EQ(getrlimit(resource, &saved), 0);
        rlimit tight = saved;
        tight.rlim_cur = inUse(resource) + kSlack;
        ASSERT_EQ(setrlimit(resource, &tight), 0);
        const std::uint64_t limited = ovix::memoryLeftToProcess();
        ASSERT_EQ(setrlimit(resource, &saved), 0);
        EXPECT_LE(limited, kSlack) << resource;
        EXPECT_GT(limited, kSlack / 2) << resource;
    }
}

}  // namespace
