#include "base/SignalFreeThread.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <latch>
#include <mutex>
#include <set>

namespace {

sigset_t currentMask() {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return mask;
}

// Blocks the host's signals and none of the faults.
bool isSignalFree(const sigset_t& mask) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD, SIGUSR1, static_cast<int>(SIGRTMIN)})
        if (sigismember(&mask, signal) != 1)
            return false;
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
        if (sigismember(&mask, fault) != 0)
            return false;
    return true;
}

TEST(SignalFreeThread, TheThreadBlocksTheHostsSignalsTakesItsFaultsAndItsMakerKeepsItsMask) {
    const sigset_t before = currentMask();
    sigset_t inside;
    ovix::signalFreeThread([&] { inside = currentMask(); }).join();
    const sigset_t after = currentMask();
    EXPECT_TRUE(isSignalFree(inside));
    for (int signal = 1; signal < NSIG; ++signal)
        EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << signal;
}

// A thread that faults runs the handler the process set for it (a crash
// reporter's, say): a fault that comes blocked would end the process
// by its default action instead.
TEST(SignalFreeThread, AFaultOnTheThreadRunsTheProcesssHandler) {
    constexpr int kHandled = 3;
    EXPECT_EXIT(
        {
            struct sigaction action {};
            action.sa_handler = [](int) { _exit(kHandled); };
            sigaction(SIGSEGV, &action, nullptr);
            void* const unreadable = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            ovix::signalFreeThread([unreadable] { (void)*static_cast<volatile char*>(unreadable); }).join();
        },
        ::testing::ExitedWithCode(kHandled), "");
}

// Every thread takes its part at once (none starts after another has ended);
// the helpers are signal-free whatever the caller blocks.
TEST(RunOnThreads, TheCallerAndItsSignalFreeHelpersRunTheWorkTogether) {
    constexpr unsigned kThreads = 4;
    std::latch together(kThreads);
    std::mutex lock;
    std::set<pid_t> threads;
    unsigned signalFreeHelpers = 0;
    const pid_t caller = gettid();
    ovix::runOnThreads(kThreads, [&] {
        together.arrive_and_wait();
        const std::lock_guard held(lock);
        threads.insert(gettid());
        signalFreeHelpers += gettid() != caller && isSignalFree(currentMask());
    });
    EXPECT_EQ(threads.size(), kThreads);
    EXPECT_EQ(threads.count(caller), 1u);
    EXPECT_EQ(signalFreeHelpers, kThreads - 1);
}

}  // namespace
