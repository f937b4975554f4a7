#pragma once
// The calling thread's place in the scheduler, which Linux keeps per thread
// and a new thread takes from the thread that made it: its policy and its
// nice value (-20 most favoured, 0 normal, 19 least). Among the policies of
// ordinary threads, SCHED_BATCH runs as SCHED_OTHER does but never preempts
// another thread when it wakes, and SCHED_IDLE runs only when the processor
// has nothing else to do.
//
// Without privilege (CAP_SYS_NICE) a thread may raise its nice value and move
// between SCHED_OTHER and SCHED_BATCH, and into SCHED_IDLE, at will; it may
// lower its nice value, and leave SCHED_IDLE, only down to the value that its
// RLIMIT_NICE allows (lowestNiceAllowed), which most systems set so that an
// ordinary user may do neither.

#include <optional>

namespace compat {

enum class ThreadPolicy { other, batch, idle, realTime };

struct ThreadScheduling {
    ThreadPolicy policy = ThreadPolicy::other;
    int nice = 0;
    bool operator==(const ThreadScheduling&) const = default;
};

// Empty, with errno set, when it cannot be read.
std::optional<ThreadScheduling> currentThreadScheduling();

// Moves the calling thread to `target`; its policy may be realTime only when
// the thread has a real-time policy already, which it then keeps. False, with
// errno set and the thread as it was, when refused.
bool setCurrentThreadScheduling(ThreadScheduling target);

// The lowest nice value that RLIMIT_NICE lets the calling thread take, and
// leave SCHED_IDLE at, without privilege: 20 - the limit, -20 at the most, 20
// (none) for a limit of 0.
int lowestNiceAllowed();

}  // namespace compat
