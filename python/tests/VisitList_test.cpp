#include "python/VisitList.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>

#include "EmbeddedPython.h"
#include "python/Interpreter.h"
#include "testing/BlockedThread.h"
#include "testing/BoundedChild.h"

namespace {

using ovix::BrowserVisitSlice;
using ovix::py::AllowThreads;
using ovix::py::InterpreterLock;
using ovix::py::VisitList;

void fill(VisitList& list, int visits) {
    BrowserVisitSlice slice;
    for (int i = 0; i < visits; ++i)
        slice.add("http://" + std::to_string(i) + "/", i);
    list.add(slice);
}

// A thread that runs Python code with this profile function stops at its
// first call, tells `paused`, and lets the interpreter lock go until `resume`
// opens: as the interpreter lets it go to a thread that asked for it.
struct {
    std::atomic<bool> paused{false};
    std::latch resume{1};
} g_pause;

int pauseAtFirstCall(PyObject*, PyFrameObject*, int what, PyObject*) {
    if (what == PyTrace_CALL && !g_pause.paused.exchange(true)) {
        const AllowThreads released;
        g_pause.resume.wait();
    }
    return 0;
}

// Two threads drop the visits of their lists at once, the first stopped with
// the interpreter lock let go while its drop runs Python code, until the
// second has dropped or sits blocked. Run in a child of its own, as the
// first drop of a process: a drop that waits on something the first holds,
// holding the lock that the first needs to go on, never ends.
TEST(VisitList, ListsDroppedOnTwoThreadsAtOnceBothEnd) {
    const std::string outcome = ovix::testing::outcomeInChild([] {
        PyOS_AfterFork_Child();
        VisitList first, second;
        fill(first, 10);
        fill(second, 10);
        std::atomic<bool> firstDropped{false}, secondDropped{false};
        std::atomic<pid_t> secondThread{0};
        {
            const AllowThreads released;
            std::thread dropFirst([&] {
                const InterpreterLock threadState;  // lives while the thread drops
                PyEval_SetProfile(pauseAtFirstCall, nullptr);
                {
                    const AllowThreads dropping;
                    first.truncate(0);
                }
                PyEval_SetProfile(nullptr, nullptr);
                firstDropped = true;
            });
            ovix::testing::eventually([&] { return g_pause.paused || firstDropped; });
            std::thread dropSecond([&] {
                secondThread = gettid();
                second.truncate(0);
                secondDropped = true;
            });
            ovix::testing::eventually([&] {
                return secondDropped || (secondThread && ovix::testing::inSystemCall(secondThread, SYS_futex));
            });
            g_pause.resume.count_down();
            dropFirst.join();
            dropSecond.join();
        }
        return "kept " + std::to_string(first.size()) + " and " + std::to_string(second.size());
    });
    EXPECT_EQ(outcome, "kept 0 and 0");
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new EmbeddedPython);
    return RUN_ALL_TESTS();
}
