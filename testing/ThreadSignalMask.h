#pragma once
// Whether a thread of this process keeps off the signals that a host process
// handles, read from the kernel's view of its mask.

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace ovix::testing {

// True when thread `tid` of this process blocks SIGTERM, SIGINT, SIGHUP,
// SIGQUIT, SIGPIPE, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2 and the first
// real-time signal.
inline bool blocksHostSignals(pid_t tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigBlk:", 0) != 0)
            continue;
        const std::uint64_t blocked = std::stoull(line.substr(7), nullptr, 16);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2,
                                 static_cast<int>(SIGRTMIN)})
            if ((blocked >> (signal - 1) & 1) == 0)
                return false;
        return true;
    }
    return false;
}

}  // namespace ovix::testing
