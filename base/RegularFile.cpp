/*
 * Opens a path with O_NONBLOCK so the open itself cannot wait, then uses fstat to keep only a
 * regular file, or, when devices are taken, a character device put back into blocking mode. The
 * three public calls all go through openWithoutWaiting and differ only in the folder they start
 * from and in whether devices are taken.
 */
#include "base/RegularFile.h"

#include <sys/stat.h>

#include <cerrno>

namespace ovix {

namespace {

RegularFile openWithoutWaiting(int folder, const char* name, int flags, mode_t mode, bool takeDevices) {
    RegularFile file;
    file.fd.reset(openat(folder, name, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode));
    if (!file.fd) {
        // A FIFO without a reader, a socket or a device without a driver
        // (ENXIO), or a folder opened for writing.
        file.notRegular = errno == ENXIO || errno == EISDIR;
        return file;
    }
    struct stat info {};
    // When fstat fails, the file comes back unopened with notRegular false, as for a path that
    // could not be opened.
    if (fstat(file.fd.get(), &info) != 0) {
        file.fd.close();
        return file;
    }
    // This is checked before S_ISREG so that a character device is kept; its size stays 0.
    if (takeDevices && S_ISCHR(info.st_mode)) {
        const int status = fcntl(file.fd.get(), F_GETFL);
        // If O_NONBLOCK cannot be cleared, the descriptor is dropped rather than kept in
        // nonblocking mode.
        if (status == -1 || fcntl(file.fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
            file.fd.close();
        return file;
    }
    if (!S_ISREG(info.st_mode)) {
        file.fd.reset();
        file.notRegular = true;
        return file;
    }
    file.size = info.st_size;
    return file;
}

}  // namespace

RegularFile openRegularFile(const std::filesystem::path& path, int flags, mode_t mode) {
    return openRegularFileAt(AT_FDCWD, path.c_str(), flags, mode);
}

RegularFile openRegularFileAt(int folder, const char* name, int flags, mode_t mode) {
    return openWithoutWaiting(folder, name, flags, mode, false);
}

RegularFile openFileOrDevice(const std::filesystem::path& path, int flags, mode_t mode) {
    return openWithoutWaiting(AT_FDCWD, path.c_str(), flags, mode, true);
}

}  // namespace ovix
