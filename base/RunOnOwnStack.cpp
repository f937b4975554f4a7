/*
 * Runs work to the end on a new thread whose stack size the caller picks, waits for it, and
 * rethrows in the caller whatever the work threw; Job carries the work and the caught exception to
 * runJob and back.
 */
#include "base/RunOnOwnStack.h"

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <new>

#include "base/SignalFreeThread.h"

namespace ovix {
namespace {

struct Job {
    const std::function<void()>& work;
    std::exception_ptr failure;
};

void* runJob(void* argument) {
    auto* job = static_cast<Job*>(argument);
    try {
        job->work();
    } catch (...) {
        job->failure = std::current_exception();
    }
    return nullptr;
}

}  // namespace

void runOnOwnStack(std::size_t stackBytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        throw std::bad_alloc();
    // A size below PTHREAD_STACK_MIN, 0 for one, is raised to that minimum.
    const int sized = pthread_attr_setstacksize(&attributes, std::max(stackBytes, static_cast<std::size_t>(PTHREAD_STACK_MIN)));
    Job job{work, nullptr};
    pthread_t thread;
    int made = sized;
    if (made == 0) {
        // The new thread inherits this signal-free mask, and the caller's mask comes back when
        // this scope ends.
        const HostSignalsBlocked blocked;
        made = pthread_create(&thread, &attributes, runJob, &job);
    }
    pthread_attr_destroy(&attributes);
    // Failure to init, size or create the thread all come out as std::bad_alloc.
    if (made != 0)
        throw std::bad_alloc();
    pthread_join(thread, nullptr);
    if (job.failure)
        std::rethrow_exception(job.failure);
}

}  // namespace ovix
