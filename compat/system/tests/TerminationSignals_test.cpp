#include "compat/system/TerminationSignals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <future>

#include "testing/ForkedChild.h"
#include "testing/ThreadSignalMask.h"

namespace compat {

namespace {

// Each signal that asks a program to end, sent to the process, reaches the
// callback on a thread that the process's other signals never reach. In a
// child of its own each: the signal goes to the whole process.
TEST(TerminationSignals, EachArrivesOnASignalFreeThread) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        ovix::testing::ForkedChild child([signal] {
            std::promise<bool> arrived;
            const TerminationSignals signals([&](int got) {
                arrived.set_value(got == signal && ovix::testing::hasSignalFreeMask(gettid()));
            });
            kill(getpid(), signal);
            return arrived.get_future().get() ? 0 : 1;
        });
        EXPECT_EQ(child.startResult(), 0) << signal;
    }
}

}  // namespace

}  // namespace compat
