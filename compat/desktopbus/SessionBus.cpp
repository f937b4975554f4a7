/*
 * Runs an sd-bus connection on its own thread, driven by an sd-event loop. open connects, sets the
 * method-call limit, creates an eventfd and starts run on a thread that ignores signals. run
 * watches the bus, the eventfd and a one-shot readiness timer. post queues a task under m_lock and
 * writes to the eventfd; the loop thread then runs the queued tasks with the bus. The destructor
 * sets m_ending and wakes the loop, which drains queued writes until the settled handler agrees or
 * kEndingLimit passes, then frees the bus and the event. Handlers run on the loop thread.
 */
#include "compat/desktopbus/SessionBus.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "base/SignalFreeThread.h"
#include "compat/system/SystemError.h"

namespace compat {

namespace {

std::uint64_t microseconds(std::chrono::microseconds duration) {
    // The count as unsigned, the form sd-bus and sd-event take for durations.
    return static_cast<std::uint64_t>(duration.count());
}

}  // namespace

std::unique_ptr<SessionBus> SessionBus::open(const std::string& address, Handlers handlers) {
    sd_bus* bus = nullptr;
    int result;
    if (address.empty()) {
        // An empty address means the user's own session bus.
        result = sd_bus_open_user(&bus);
    } else {
        // Any other address gets a new client connection. Each step runs only when the one before
        // it succeeded.
        result = sd_bus_new(&bus);
        if (result >= 0)
            result = sd_bus_set_address(bus, address.c_str());
        if (result >= 0)
            result = sd_bus_set_bus_client(bus, 1);
        if (result >= 0)
            result = sd_bus_start(bus);
    }
    if (result >= 0)
        result = sd_bus_set_method_call_timeout(bus, microseconds(kCallLimit));
    ovix::UniqueFd wake;
    if (result >= 0) {
        wake.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!wake)
            result = -errno;
    }
    if (result < 0) {
        // bus may still be null here, if opening or creating it failed. errno carries the failing
        // step's error.
        sd_bus_close_unref(bus);
        errno = -result;
        return nullptr;
    }
    std::unique_ptr<SessionBus> session(new SessionBus(bus, std::move(wake), std::move(handlers)));
    try {
        // The host's signals are not the bus's: delivered there, one that asks
        // the program to end would end it before it could shut down.
        session->m_thread = ovix::signalFreeThread([bus = session.get()] { bus->run(); });
    } catch (const std::system_error& error) {
        errno = error.code().value();
        // Destroying session here finds no joinable thread, so the destructor closes the bus
        // itself.
        return nullptr;
    }
    return session;
}

SessionBus::SessionBus(sd_bus* bus, ovix::UniqueFd wake, Handlers handlers)
    : m_bus(bus), m_wake(std::move(wake)), m_handlers(std::move(handlers)) {}

SessionBus::~SessionBus() {
    {
        std::lock_guard lock(m_lock);
        // Set under the lock, so runPosted and run read a consistent value.
        m_ending = true;
    }
    // Wakes the loop, so runPosted sees m_ending and begins draining.
    wakeUp();
    // Waits for run to finish; run closes the bus and clears m_bus.
    if (m_thread.joinable())
        m_thread.join();
    // Only when the thread never ran.
    if (m_bus)
        sd_bus_close_unref(m_bus);
}

void SessionBus::post(std::function<void(sd_bus*)> task) {
    {
        std::lock_guard lock(m_lock);
        // Once the loop has finished, tasks are dropped. The lock orders this check against run's
        // clear, so no task is left queued after that clear.
        if (m_finished)
            return;
        m_posted.push_back(std::move(task));
    }
    // Posts made before the loop reads the eventfd merge into one wakeup, since runPosted takes
    // the whole queue.
    wakeUp();
}

void SessionBus::wakeUp() {
    const std::uint64_t one = 1;
    // Adds 1 to the eventfd counter, which makes it readable for the loop.
    [[maybe_unused]] const auto written = write(m_wake.get(), &one, sizeof one);
}

void SessionBus::run() {
    int result = sd_event_new(&m_event);
    if (result >= 0)
        result = sd_bus_attach_event(m_bus, m_event, SD_EVENT_PRIORITY_NORMAL);
    // Without this the loop would not see the bus leave.
    if (result >= 0)
        result = sd_bus_set_exit_on_disconnect(m_bus, 1);
    if (result >= 0)
        result = sd_event_add_io(
            m_event, nullptr, m_wake.get(), EPOLLIN,
            [](sd_event_source*, int fd, std::uint32_t, void* self) {
                std::uint64_t count;
                // Reading resets the counter to 0, so the fd stops being readable until the next
                // wakeup.
                [[maybe_unused]] const auto got = read(fd, &count, sizeof count);
                static_cast<SessionBus*>(self)->runPosted();
                return 0;
            },
            this);
    if (result >= 0)
        result = sd_event_add_time_relative(
            m_event, nullptr, CLOCK_MONOTONIC, microseconds(kCallLimit), 0,
            [](sd_event_source*, std::uint64_t, void* self) {
                static_cast<SessionBus*>(self)->answered();
                return 0;
            },
            this);
    if (result >= 0)
        result = sd_event_loop(m_event);

    std::string lostReason;
    {
        std::lock_guard lock(m_lock);
        if (!m_ending)
            lostReason = result < 0 ? systemErrorText(-result) : "the bus closed the connection";
        m_finished = true;
        m_posted.clear();
    }
    // Handlers run outside the lock, so a handler that calls post returns at once without
    // deadlocking.
    if (!lostReason.empty() && m_handlers.failed)
        m_handlers.failed("closed the connection (" + lostReason + ")");
    if (m_handlers.ended)
        m_handlers.ended();
    sd_bus_detach_event(m_bus);
    sd_bus_close_unref(m_bus);
    // Null tells the destructor the thread already closed the bus.
    m_bus = nullptr;
    sd_event_unref(m_event);
}

void SessionBus::runPosted() {
    std::deque<std::function<void(sd_bus*)>> tasks;
    bool ending;
    {
        std::lock_guard lock(m_lock);
        // Takes every queued task at once and runs them without the lock, so tasks can post more
        // work.
        tasks.swap(m_posted);
        ending = m_ending;
    }
    for (auto& task : tasks)
        task(m_bus);
    // Ending starts only once, on the first wakeup after m_ending is set, and after that wakeup's
    // tasks have run.
    if (ending && !m_draining)
        beginEnding();
}

void SessionBus::beginEnding() {
    m_draining = true;
    // A bus that never became ready has nothing to drain, so the loop exits at once.
    if (!answered()) {
        exitLoop();
        return;
    }
    // After every event, until it is settled; at the limit in any case.
    sd_event_add_post(
        m_event, nullptr,
        [](sd_event_source*, void* self) {
            static_cast<SessionBus*>(self)->endWhenSettled();
            return 0;
        },
        this);
    // Bounds draining by kEndingLimit; if that timer cannot be added, the loop exits now.
    if (sd_event_add_time_relative(
            m_event, nullptr, CLOCK_MONOTONIC, microseconds(kEndingLimit), 0,
            [](sd_event_source*, std::uint64_t, void* self) {
                static_cast<SessionBus*>(self)->exitLoop();
                return 0;
            },
            this) < 0)
        exitLoop();
    // Checks once at once, in case everything is already settled.
    endWhenSettled();
}

void SessionBus::endWhenSettled() {
    std::uint64_t queued = 0;
    // A count that cannot be read is taken as nothing left to write.
    const bool written = sd_bus_get_n_queued_write(m_bus, &queued) < 0 || queued == 0;
    // With no settled handler, written output alone is enough.
    if (written && (!m_handlers.settled || m_handlers.settled()))
        exitLoop();
}

bool SessionBus::answered() {
    if (sd_bus_is_ready(m_bus) > 0)
        return true;
    // Reported once: the readiness timer and beginEnding can both get here.
    if (!m_unanswered && m_handlers.failed)
        m_handlers.failed("did not answer");
    m_unanswered = true;
    return false;
}

void SessionBus::exitLoop() {
    sd_bus_detach_event(m_bus);
    // The loop returns 0. run then reports no lost connection when ending was requested.
    sd_event_exit(m_event, 0);
}

}  // namespace compat
