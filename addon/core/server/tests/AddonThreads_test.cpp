// A thread started the add-on's way counts as a use of its module while it
// runs, and keeps the module mapped once the host has let it go.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "compat/com/ComExports.h"
#include "testing/BlockedThread.h"
#include "testing/ScratchFolder.h"
#include "testing/ThreadSignalMask.h"

namespace ovix {

namespace {

namespace fs = std::filesystem;
using ovix::testing::eventually;

bool mapped(const fs::path& file) {
    return ovix::testing::readFile("/proc/self/maps").find(file.string()) != std::string::npos;
}

TEST(AddonThreadsTest, RunningThreadsHoldAndPinTheModule) {
    ovix::testing::ScratchFolder scratch;
    const auto quiet = scratch / "quiet.so";
    const auto busy = scratch / "busy.so";
    fs::copy_file(THREADS_MODULE, quiet);
    fs::copy_file(THREADS_MODULE, busy);

    // Without a thread the host's last close unmaps the module.
    void* handle = dlopen(quiet.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(handle) << dlerror();
    dlclose(handle);
    EXPECT_FALSE(mapped(quiet));

    handle = dlopen(busy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(handle) << dlerror();
    const auto canUnload = reinterpret_cast<compat::CanUnloadNowEntry>(dlsym(handle, "DllCanUnloadNow"));
    const auto start = reinterpret_cast<void (*)(int)>(dlsym(handle, "StartWaitingThread"));
    ASSERT_TRUE(canUnload && start);
    EXPECT_EQ(canUnload(), compat::S_OK);
    int pipe[2];
    ASSERT_EQ(pipe2(pipe, O_CLOEXEC), 0);
    const auto before = ovix::testing::threadIdsOfThisProcess();
    start(pipe[0]);
    start(pipe[0]);
    EXPECT_EQ(canUnload(), compat::S_FALSE);
    // The browser's signals never run on them.
    const auto started = ovix::testing::threadsStartedSince(before);
    EXPECT_EQ(started.size(), 2u);
    for (const pid_t thread : started) {
        ASSERT_TRUE(ovix::testing::blockedInSystemCall(thread, SYS_read)) << thread;
        EXPECT_TRUE(ovix::testing::hasSignalFreeMask(thread)) << thread;
    }
    dlclose(handle);
    EXPECT_TRUE(mapped(busy));

    ASSERT_EQ(write(pipe[1], "x", 1), 1);
    EXPECT_EQ(canUnload(), compat::S_FALSE);
    ASSERT_EQ(write(pipe[1], "x", 1), 1);
    EXPECT_TRUE(eventually([&] { return canUnload() == compat::S_OK; }));
    EXPECT_TRUE(mapped(busy));
    close(pipe[0]);
    close(pipe[1]);
}

}  // namespace

}  // namespace ovix
