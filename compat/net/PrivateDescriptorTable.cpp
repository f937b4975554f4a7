#include "compat/net/PrivateDescriptorTable.h"

#include <linux/close_range.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "base/SignalFreeThread.h"

namespace compat {

namespace {

// The thread that owns the table and starts the threads that share it.
// Every signal is blocked on it from its start, and so on every thread it
// starts: the process's signals, whose handlers expect the process's
// descriptors, never run in this table. Made once and never destroyed, so
// that neither the process's exit nor that of a child forked from it tears
// down what other threads are using or waiting on.
class Starter {
public:
    // Throws std::system_error when no thread can be started.
    Starter() { ovix::signalFreeThread([this] { serve(); }).detach(); }
    Starter(const Starter&) = delete;
    Starter& operator=(const Starter&) = delete;

    // A thread of the table running `work`; none when it cannot be had.
    std::optional<std::thread> start(const std::function<void()>& work) {
        Order order{work};
        std::unique_lock lock(m_lock);
        m_orders.push_back(&order);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return order.served; });
        return std::move(order.thread);
    }

private:
    struct Order {
        const std::function<void()>& work;
        std::optional<std::thread> thread{};
        bool served = false;
    };

    [[noreturn]] void serve() {
        const bool tableOwn = close_range(3, ~0U, CLOSE_RANGE_UNSHARE) == 0;
        std::unique_lock lock(m_lock);
        for (;;) {
            m_changed.wait(lock, [&] { return !m_orders.empty(); });
            Order& order = *m_orders.front();
            m_orders.pop_front();
            if (tableOwn) {
                try {
                    order.thread.emplace(order.work);
                } catch (const std::system_error&) {
                    // no thread left: the order goes unserved
                }
            }
            order.served = true;
            m_changed.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;  // an order came, or was served
    std::deque<Order*> m_orders;
};

// The process that first asked for the table, which the starter serves.
std::atomic<pid_t> g_tableProcess{0};

}  // namespace

bool runInPrivateDescriptorTable(const std::function<void()>& work) {
    // A child forked from that process has no starter thread, and may have
    // been forked while another thread was still making the starter, whose
    // making it would wait for in vain: it is refused before it looks.
    const pid_t self = getpid();
    pid_t owner = 0;
    if (!g_tableProcess.compare_exchange_strong(owner, self) && owner != self)
        return false;
    std::optional<std::thread> thread;
    try {
        static Starter& starter = *new Starter;
        thread = starter.start(work);
    } catch (const std::system_error&) {
        return false;  // no starter thread
    }
    if (!thread)
        return false;
    thread->join();
    return true;
}

}  // namespace compat
