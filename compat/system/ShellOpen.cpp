/*
 * Runs xdg-open on the target and maps how it ends to a shell-style result code.
 */
#include "compat/system/ShellOpen.h"

#include "compat/system/Process.h"

namespace compat {

int shellOpen(std::string_view target, std::chrono::milliseconds answerWait, const Waitable* stop) {
    auto opener =
        Process::start(ProcessStart{"xdg-open", {std::string(target)}, currentEnvironment(), {}, /*searchPath=*/true});
    if (!opener)
        return kShellOpenerMissing;
    const auto first = stop ? waitForAny({&*opener, stop}, answerWait) : waitForAny({&*opener}, answerWait);
    // Unless the opener was the first to be ready, the wait ran out or stop was set.
    if (first != 0)
        return kShellOpened;
    // The opener has ended, and only its exit code decides.
    opener->wait();
    return opener->exitCode() == 0 ? kShellOpened : kShellNoHandler;
}

}  // namespace compat
