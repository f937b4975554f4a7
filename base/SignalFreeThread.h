#pragma once
// Threads that never take a signal meant for the process that hosts them. A
// new thread inherits the signal mask of the thread that makes it, so it is
// made while every signal is blocked there: the process's handlers, and the
// default actions of SIGTERM and its kin, then run on the process's own
// threads only, or wait for whoever reads them. Safe from any thread.

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

namespace ovix {

// Blocks every signal on the calling thread while it lives; gives the thread
// back its mask when it goes.
class AllSignalsBlocked {
public:
    AllSignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &m_previous);
    }
    ~AllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

private:
    sigset_t m_previous;
};

// Starts a thread that runs `body` with every signal blocked. Throws
// std::system_error, as std::thread does, when no thread can be made.
template <typename Body>
std::thread signalFreeThread(Body&& body) {
    const AllSignalsBlocked blocked;
    return std::thread(std::forward<Body>(body));
}

}  // namespace ovix
