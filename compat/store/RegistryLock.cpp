/*
 * Builds the registry store's named lock: it makes the store's root folder, opens or creates the
 * lock file, then waits for an exclusive flock.
 */
#include "compat/store/RegistryLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "compat/store/RegistryKey.h"

namespace compat {

RegistryLock::RegistryLock(std::string_view name) {
    std::error_code error;
    const auto root = registryRoot();
    std::filesystem::create_directories(root, error);
    if (error) {
        errno = error.value();
        return;
    }
    const auto path = root / (std::string(name) + ".lock");
    m_lock = FileLock(ovix::UniqueFd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)));
    // If the lock cannot be taken, the descriptor is dropped too, with errno kept, so held() reads
    // false.
    if (m_lock.isOpen() && !m_lock.lock(LOCK_EX))
        m_lock.release();
}

}  // namespace compat
