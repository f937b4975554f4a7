#pragma once
// A child forked without exec, as a host process forks a helper: it keeps
// what it inherited (descriptors, the locks on them, objects on the stack)
// until the parent lets it go. It first runs `atStart` and reports its
// result, then waits, then runs `whenLetGo` and ends with its result as
// exit status (an empty function gives 0). Both run on the child's only
// thread. A child forked later keeps the pipes of those forked before it, as
// it keeps everything: let children go in the reverse order of their making,
// as their destructors do.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "base/UniqueFd.h"
#include "testing/BlockedThread.h"

namespace ovix::testing {

class ForkedChild {
public:
    explicit ForkedChild(const std::function<int()>& atStart = {}, const std::function<int()>& whenLetGo = {}) {
        int report[2], hold[2];
        if (pipe2(report, O_CLOEXEC) != 0)
            return;
        UniqueFd reportReader(report[0]), reportWriter(report[1]);
        if (pipe2(hold, O_CLOEXEC) != 0)
            return;
        UniqueFd holdReader(hold[0]), holdWriter(hold[1]);
        m_pid = fork();
        if (m_pid == 0) {
            reportReader.reset();
            holdWriter.reset();
            const int first = runInChild(atStart);
            char none;
            if (write(reportWriter.get(), &first, sizeof first) != sizeof first)
                _exit(127);
            while (read(holdReader.get(), &none, 1) < 0 && errno == EINTR) {
            }
            _exit(runInChild(whenLetGo));
        }
        m_report = std::move(reportReader);
        m_hold = std::move(holdWriter);
    }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;
    // Lets a child that has not ended go and waits for it: a child that
    // cannot end on its own (blocked for good) must be killed first.
    ~ForkedChild() {
        letGo();
        exitStatus();
    }

    // What `atStart` returned; nullopt when the child did not report it.
    std::optional<int> startResult() {
        int result;
        ssize_t got;
        while ((got = read(m_report.get(), &result, sizeof result)) < 0 && errno == EINTR) {
        }
        return got == sizeof result ? std::optional<int>(result) : std::nullopt;
    }

    void letGo() { m_hold.reset(); }

    // Whether the child has ended, without waiting.
    bool hasEnded() { return m_status || (m_pid > 0 && reap(WNOHANG)); }
    // Waits for its end: its exit status, or 128 + the signal that ended it.
    int exitStatus() {
        while (m_pid > 0 && !m_status)
            reap(0);
        return m_status.value_or(-1);
    }
    void kill() { ::kill(m_pid, SIGKILL); }

    // Whether the child, single-threaded, sits blocked in system call `number` now.
    bool blockedIn(long number) const { return inSystemCall(m_pid, m_pid, number); }

private:
    // Nothing the child runs may unwind into the test that forked it.
    static int runInChild(const std::function<int()>& step) {
        try {
            return step ? step() : 0;
        } catch (...) {
            return 127;
        }
    }

    // False when it has not ended (only with WNOHANG); true once its status is known.
    bool reap(int options) {
        int status = 0;
        const pid_t got = waitpid(m_pid, &status, options);
        if (got == 0 || (got < 0 && errno == EINTR))
            return false;
        m_status = got < 0 ? -1 : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        return true;
    }

    pid_t m_pid = -1;
    UniqueFd m_report;
    UniqueFd m_hold;
    std::optional<int> m_status;
};

}  // namespace ovix::testing
