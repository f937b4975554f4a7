#include "base/SignalFreeThread.h"

#include <gtest/gtest.h>

namespace {

sigset_t currentMask() {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return mask;
}

TEST(SignalFreeThread, TheThreadBlocksEverySignalAndItsMakerKeepsItsMask) {
    const sigset_t before = currentMask();
    sigset_t inside;
    ovix::signalFreeThread([&] { inside = currentMask(); }).join();
    const sigset_t after = currentMask();
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD, SIGUSR1, SIGRTMIN})
        EXPECT_TRUE(sigismember(&inside, signal)) << signal;
    for (int signal = 1; signal < NSIG; ++signal)
        EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << signal;
}

}  // namespace
