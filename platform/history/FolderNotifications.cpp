#include "platform/history/FolderNotifications.h"

#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace ovix {

namespace {

// Idle instances, each held as its descriptor + 1 (0: none). Plain atomics,
// never destroyed, so that exit and fork find them as they are.
std::array<std::atomic<int>, 4> g_idle{};

// In a child made by fork, the idle descriptors are copies of its parent's
// instances: closed, so that the child never reads its parent's notifications.
void closeIdleInChild() {
    for (std::atomic<int>& slot : g_idle)
        if (const int held = slot.exchange(0); held != 0)
            close(held - 1);
}

// Reads every pending notification away.
void drain(int instance) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = read(instance, buffer, sizeof buffer);
        if (got <= 0 && !(got < 0 && errno == EINTR))
            return;
    }
}

int takeInstance() {
    static const bool registered [[maybe_unused]] = pthread_atfork(nullptr, nullptr, closeIdleInChild) == 0;
    for (std::atomic<int>& slot : g_idle)
        if (const int held = slot.exchange(0); held != 0)
            return held - 1;
    return inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

void giveBack(int instance) {
    drain(instance);
    for (std::atomic<int>& slot : g_idle) {
        int empty = 0;
        if (slot.compare_exchange_strong(empty, instance + 1))
            return;
    }
    close(instance);
}

}  // namespace

FolderNotifications::FolderNotifications(const std::string& folder, std::uint32_t events) : m_instance(takeInstance()) {
    if (m_instance >= 0)
        m_watch = inotify_add_watch(m_instance, folder.c_str(), events | IN_ONLYDIR);
}

FolderNotifications::~FolderNotifications() {
    if (m_instance < 0)
        return;
    if (m_watch >= 0)
        inotify_rm_watch(m_instance, m_watch);
    giveBack(m_instance);
}

std::vector<std::string> FolderNotifications::takeChanged(bool& overflowed) {
    std::vector<std::string> names;
    if (!watching())
        return names;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = read(m_instance, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return names;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW)
                overflowed = true;
            else if (event->wd == m_watch && event->len > 0)
                names.emplace_back(event->name, strnlen(event->name, event->len));
        }
    }
}

}  // namespace ovix
