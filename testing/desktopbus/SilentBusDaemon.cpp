/*
 * Builds a Unix stream socket that is bound and listening at "bus" in `folder`, and sets the
 * address only when every step succeeds. If any step fails, address() stays empty and a client has
 * nothing to connect to.
 */
#include "testing/desktopbus/SilentBusDaemon.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

namespace ovix::testing {

SilentBusDaemon::SilentBusDaemon(const std::filesystem::path& folder) {
    const std::string path = (folder / "bus").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, so a path whose length equals its size is
    // refused too.
    if (path.size() >= sizeof address.sun_path)
        return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    m_socket.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The kernel completes each connection in the backlog; nobody reads it.
    if (m_socket && bind(m_socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        listen(m_socket.get(), SOMAXCONN) == 0)
        m_address = "unix:path=" + path;
}

}  // namespace ovix::testing
