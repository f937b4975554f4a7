/*
 * Opens a file for appending and takes a non-blocking exclusive flock on it, so a second writer's
 * open fails at once. Appends then write straight through the locked descriptor.
 */
#include "compat/system/ExclusiveAppendFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/FdIo.h"

namespace compat {

std::optional<ExclusiveAppendFile> ExclusiveAppendFile::open(const std::filesystem::path& path) {
    FileLock lock(ovix::UniqueFd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)));
    // Letting go keeps the errno of a failed lock.
    if (!lock.isOpen() || !lock.lock(LOCK_EX | LOCK_NB))
        return std::nullopt;
    return ExclusiveAppendFile(std::move(lock));
}

bool ExclusiveAppendFile::append(std::string_view text) {
    return ovix::writeAll(m_lock.fd(), text);
}

}  // namespace compat
