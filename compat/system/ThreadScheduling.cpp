#include "compat/system/ThreadScheduling.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace compat {

namespace {

bool setNice(int nice) {
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0;
}

bool setPolicy(ThreadPolicy policy) {
    const sched_param none{};
    const int chosen = policy == ThreadPolicy::batch ? SCHED_BATCH : policy == ThreadPolicy::idle ? SCHED_IDLE : SCHED_OTHER;
    return sched_setscheduler(0, chosen, &none) == 0;
}

}  // namespace

std::optional<ThreadScheduling> currentThreadScheduling() {
    const int policy = sched_getscheduler(0);
    if (policy == -1)
        return std::nullopt;
    // -1 is a valid nice value: only errno tells a failure.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    if (nice == -1 && errno != 0)
        return std::nullopt;
    switch (policy & ~SCHED_RESET_ON_FORK) {
        case SCHED_OTHER:
            return ThreadScheduling{ThreadPolicy::other, nice};
        case SCHED_BATCH:
            return ThreadScheduling{ThreadPolicy::batch, nice};
        case SCHED_IDLE:
            return ThreadScheduling{ThreadPolicy::idle, nice};
        default:
            return ThreadScheduling{ThreadPolicy::realTime, nice};
    }
}

// A lower nice value is taken first and a higher one last: the kernel lets a
// thread leave SCHED_IDLE at any value it lets it take, and refuses no other
// move between these policies, so a refusal comes first or not at all.
bool setCurrentThreadScheduling(ThreadScheduling target) {
    const std::optional<ThreadScheduling> current = currentThreadScheduling();
    if (!current)
        return false;
    if (target.policy == ThreadPolicy::realTime && current->policy != ThreadPolicy::realTime) {
        errno = EINVAL;
        return false;
    }
    if (target.nice < current->nice && !setNice(target.nice))
        return false;
    if (target.policy != current->policy && !setPolicy(target.policy))
        return false;
    return target.nice <= current->nice || setNice(target.nice);
}

int lowestNiceAllowed() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0)
        return 20;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 40)
        return -20;
    return 20 - static_cast<int>(limit.rlim_cur);
}

}  // namespace compat
