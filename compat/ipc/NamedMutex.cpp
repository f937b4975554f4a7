#include "compat/ipc/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "base/UniqueFd.h"
#include "compat/system/XdgFolders.h"

namespace compat {

namespace {

// Any name maps to one safe file name: bytes outside a plain set become %XX.
std::string lockFileName(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string file = "mutex-";
    for (unsigned char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '.';
        if (plain) {
            file += static_cast<char>(c);
        } else {
            file += '%';
            file += kHex[c >> 4];
            file += kHex[c & 15];
        }
    }
    return file;
}

FileLock openLockFile(std::string_view name) {
    if (!ensureRuntimeFolder())
        return FileLock();
    const auto path = runtimeFolder() / lockFileName(name);
    return FileLock(ovix::UniqueFd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)));
}

}  // namespace

NamedMutex::NamedMutex(std::string_view name) : m_lock(openLockFile(name)) {
    if (!m_lock.isOpen())
        return;
    // isHeld takes a shared lock for an instant: a few quick retries keep
    // such a look from passing for a holder.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (m_lock.lock(LOCK_EX | LOCK_NB)) {
            m_state = State::Owned;
            return;
        }
        if (errno != EWOULDBLOCK)
            break;
        usleep(2000);
    }
    // Letting go keeps the errno of the failed lock.
    m_lock.release();
    if (errno == EWOULDBLOCK)
        m_state = State::HeldElsewhere;
}

NamedMutex::~NamedMutex() = default;

void NamedMutex::release() {
    m_lock.release();
}

bool NamedMutex::isHeld(std::string_view name) {
    FileLock look = openLockFile(name);
    return look.isOpen() && !look.lock(LOCK_SH | LOCK_NB) && errno == EWOULDBLOCK;
}

}  // namespace compat
