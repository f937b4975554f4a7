/*
 * Checks that runOnOwnStack gives work a deep stack, blocks the host's signals on it, and passes
 * its exceptions back.
 */
#include "base/RunOnOwnStack.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <stdexcept>

namespace {

// Uses about 1 KiB of stack a level.
int descend(int levels) {
    // volatile keeps the frame from being optimized away, so each level really takes its stack.
    volatile char frame[1024];
    frame[0] = static_cast<char>(levels);
    // Level 0 returns frame[0], which is 0, and each level adds 1, so descend(2) returns 2.
    return levels == 0 ? frame[0] : descend(levels - 1) + 1;
}

TEST(RunOnOwnStack, WorkRecursesBeyondAnOrdinaryStack) {
    constexpr int kLevels = 32 * 1024;  // about 32 MiB of frames, four times a main thread's stack
    int reached = 0;
    // 512 MiB leaves ample room above the 32 MiB of frames.
    ovix::runOnOwnStack(std::size_t{512} << 20, [&] { reached = descend(kLevels); });
    EXPECT_EQ(reached, kLevels);
}

TEST(RunOnOwnStack, TheWorkRunsWithTheHostsSignalsBlocked) {
    sigset_t inside;
    // The mask is read on the work's own thread.
    ovix::runOnOwnStack(1 << 20, [&] { pthread_sigmask(SIG_SETMASK, nullptr, &inside); });
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD, SIGUSR1})
        EXPECT_TRUE(sigismember(&inside, signal)) << signal;
}

TEST(RunOnOwnStack, AFailureOfTheWorkIsThrownToTheCaller) {
    EXPECT_THROW(ovix::runOnOwnStack(1 << 20, [] { throw std::runtime_error("failed"); }), std::runtime_error);
}

}  // namespace
