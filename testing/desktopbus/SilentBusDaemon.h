#pragma once
// A bus daemon that takes every connection and never answers: a socket that
// listens at a path of the test's folder and is never read, so that a client
// connects and then waits for the handshake for ever.

#include <filesystem>
#include <string>

#include "base/UniqueFd.h"

namespace ovix::testing {

class SilentBusDaemon {
public:
    // Listens at "bus" in `folder` (which must exist); address() is empty
    // when it cannot.
    explicit SilentBusDaemon(const std::filesystem::path& folder);

    const std::string& address() const { return m_address; }

private:
    UniqueFd m_socket;
    std::string m_address;
};

}  // namespace ovix::testing
