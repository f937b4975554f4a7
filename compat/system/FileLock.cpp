/*
 * Moves, takes and gives back an flock while recording the id of the process that took it, so
 * release unlocks only in that process.
 */
#include "compat/system/FileLock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace compat {

FileLock::FileLock(FileLock&& other) noexcept
    : m_fd(std::move(other.m_fd)), m_holder(std::exchange(other.m_holder, 0)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        m_fd = std::move(other.m_fd);
        m_holder = std::exchange(other.m_holder, 0);
    }
    return *this;
}

bool FileLock::lock(int operation) {
    if (!m_fd) {
        errno = EBADF;
        return false;
    }
    int result;
    // A signal arriving while a blocking lock waits makes flock fail with EINTR. The call is
    // retried instead of being reported as a failure.
    do {
        result = flock(m_fd.get(), operation);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return false;
    m_holder = getpid();
    return true;
}

void FileLock::release() {
    const int saved = errno;
    if (m_holder == getpid())
        flock(m_fd.get(), LOCK_UN);
    m_holder = 0;
    m_fd.reset();
    errno = saved;
}

}  // namespace compat
