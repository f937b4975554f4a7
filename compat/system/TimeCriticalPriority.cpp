#include "compat/system/TimeCriticalPriority.h"

#include <pthread.h>
#include <sched.h>

#include <optional>

#include "compat/system/ThreadScheduling.h"

namespace compat {

bool raiseToTimeCritical() {
    sched_param realTime{};
    realTime.sched_priority = sched_get_priority_max(SCHED_FIFO);
    if (realTime.sched_priority >= 0 && pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime) == 0)
        return true;

    // Nice values act per thread on Linux.
    const int floor = lowestNiceAllowed();
    const std::optional<ThreadScheduling> current = currentThreadScheduling();
    if (!current || floor >= current->nice)
        return false;
    return setCurrentThreadScheduling({current->policy, floor});
}

}  // namespace compat
