#pragma once
// Threads that never take a signal meant for the process that hosts them. A
// new thread inherits the signal mask of the thread that makes it, so it is
// made while every signal is blocked there: the process's handlers, and the
// default actions of SIGTERM and its kin, then run on the process's own
// threads only, or wait for whoever reads them. The faults that a thread
// raises itself stay unblocked: one that comes while blocked ends the process
// at once, and the host's crash handler (a fault reporter, a sanitizer's
// report) would never run. Safe from any thread.

#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace ovix {

// Blocks every signal but the faults on the calling thread while it lives;
// gives the thread back its mask when it goes.
class HostSignalsBlocked {
public:
    HostSignalsBlocked() {
        sigset_t blocked;
        sigfillset(&blocked);
        for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
            sigdelset(&blocked, fault);
        pthread_sigmask(SIG_SETMASK, &blocked, &m_previous);
    }
    ~HostSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    HostSignalsBlocked(const HostSignalsBlocked&) = delete;
    HostSignalsBlocked& operator=(const HostSignalsBlocked&) = delete;

private:
    sigset_t m_previous;
};

// Starts a thread that runs `body` with every signal but the faults blocked.
// Throws std::system_error, as std::thread does, when no thread can be made.
template <typename Body>
std::thread signalFreeThread(Body&& body) {
    const HostSignalsBlocked blocked;
    return std::thread(std::forward<Body>(body));
}

// Runs `work` on `count` threads at once: the calling one and count - 1
// signal-free helpers, joined before it returns. Helpers that cannot be
// started are done without. `work` must not throw.
template <typename Work>
void runOnThreads(unsigned count, const Work& work) {
    std::vector<std::thread> helpers;
    helpers.reserve(count > 1 ? count - 1 : 0);
    for (unsigned started = 1; started < count; ++started) {
        try {
            helpers.push_back(signalFreeThread(work));
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
}

}  // namespace ovix
