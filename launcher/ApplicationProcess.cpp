/*
 * Keeps, under one mutex, which process is the main application. startChild and forgetChild set
 * and clear the launcher's own child, while isSender adopts the process it finds running the
 * thread given to expectOwnerOf. The child's pid is written into the shared AppIds as the
 * application thread, and its reported process id is cleared so that it is learned afresh. handle
 * hands out a shared pointer, so a caller keeps the process object alive after forgetChild drops
 * it.
 */
#include "launcher/ApplicationProcess.h"

#include "compat/system/ProcessGroup.h"

namespace ovix {

std::shared_ptr<compat::Process> ApplicationProcess::startChild(
    const std::function<std::optional<compat::Process>()>& spawn) {
    // Held across spawn, so isSender blocks until m_process names the new child and never judges
    // its first message against the old one.
    std::lock_guard lock(m_lock);
    auto child = spawn();
    if (!child)
        return nullptr;
    m_process = std::make_shared<compat::Process>(std::move(*child));
    // The child's pid is the id that thread messages to the application are posted to.
    m_ids.threadId = static_cast<std::uint32_t>(m_process->pid());
    m_ids.processId = 0;
    m_ids.pendingProcessLow = 0;
    m_endedAfterReporting = false;
    return m_process;
}

void ApplicationProcess::forgetChild() {
    std::lock_guard lock(m_lock);
    // Read before the ids are cleared: a nonzero processId here means the child had reported
    // before it ended.
    m_endedAfterReporting = m_ids.processId != 0;
    m_process.reset();
    m_ids.processId = 0;
    m_ids.pendingProcessLow = 0;
}

void ApplicationProcess::expectOwnerOf(compat::ThreadId thread) {
    std::lock_guard lock(m_lock);
    m_comThread = thread;
}

bool ApplicationProcess::isSender(std::uint32_t sender) {
    std::lock_guard lock(m_lock);
    if (m_process) {
        // It leads a group of its own, which what it starts joins: a program
        // that a wrapper started reports from there.
        const pid_t child = m_process->pid();
        return static_cast<std::uint32_t>(child) == sender || compat::isGroupMember(static_cast<pid_t>(sender), child);
    }
    // There is neither a child nor a COM thread, so no sender can be the application.
    if (m_comThread == 0)
        return false;
    const auto pid = static_cast<pid_t>(sender);
    if (!compat::processRunsThread(pid, m_comThread))
        return false;
    auto process = compat::Process::open(pid);
    // Still running that thread once opened: the handle is of that process.
    if (!process || !compat::processRunsThread(pid, m_comThread))
        return false;
    // Kept from now on: later calls take the branch above and compare pids and groups.
    m_process = std::make_shared<compat::Process>(std::move(*process));
    return true;
}

bool ApplicationProcess::endedAfterReporting() const {
    std::lock_guard lock(m_lock);
    return m_endedAfterReporting;
}

std::shared_ptr<compat::Process> ApplicationProcess::handle() const {
    std::lock_guard lock(m_lock);
    return m_process;
}

}  // namespace ovix
