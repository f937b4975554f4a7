#pragma once
// Whether a thread of this process keeps off the signals that a host process
// handles, and still takes the faults it raises itself, read from the
// kernel's view of its mask.

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace ovix::testing {

// True when thread `tid` of this process blocks SIGTERM, SIGINT, SIGHUP,
// SIGQUIT, SIGPIPE, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2 and the first
// real-time signal, and none of SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP and
// SIGSYS. The C library starts a thread with every signal blocked and gives
// it its own mask just before its body runs: ask once the thread runs it.
inline bool hasSignalFreeMask(pid_t tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigBlk:", 0) != 0)
            continue;
        const std::uint64_t blocked = std::stoull(line.substr(7), nullptr, 16);
        const auto isBlocked = [&](int signal) { return (blocked >> (signal - 1) & 1) != 0; };
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2,
                                 static_cast<int>(SIGRTMIN)})
            if (!isBlocked(signal))
                return false;
        for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
            if (isBlocked(fault))
                return false;
        return true;
    }
    return false;
}

}  // namespace ovix::testing
