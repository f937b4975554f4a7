#pragma once
// An flock on a descriptor that the object owns. The kernel ties the lock to
// the open file, which a child forked without exec shares: closing one
// descriptor frees nothing while the child keeps its copy. So the lock is
// given back with LOCK_UN before the descriptor closes, by the process that
// took it; in a child that inherited the object, letting go only closes the
// child's copy and leaves the lock to its holder. Open the descriptor
// close-on-exec. Not shared between threads: each object is one holder.

#include <sys/types.h>

#include <utility>

#include "base/UniqueFd.h"

namespace compat {

class FileLock {
public:
    FileLock() = default;
    // Owns `fd`, unlocked.
    explicit FileLock(ovix::UniqueFd fd) : m_fd(std::move(fd)) {}
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    ~FileLock() { release(); }

    // Takes the lock: `operation` is LOCK_EX or LOCK_SH, with LOCK_NB not to
    // wait. False, with errno set (EWOULDBLOCK when another holder has it),
    // when it cannot be taken or no descriptor is owned.
    bool lock(int operation);
    // Gives the lock back, if this process took it, and closes the
    // descriptor; errno stays as it was.
    void release();

    bool isOpen() const { return static_cast<bool>(m_fd); }
    bool held() const { return m_holder != 0; }
    int fd() const { return m_fd.get(); }

private:
    ovix::UniqueFd m_fd;
    pid_t m_holder = 0;  // the process that took the lock; 0 when none is held
};

}  // namespace compat
