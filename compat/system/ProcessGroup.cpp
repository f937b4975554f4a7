/*
 * Kills the calling user's processes that sit in a given process group and carry a given
 * environment entry, reading each candidate's stat and environ files under /proc. Each match is
 * checked again once a process descriptor is open for it.
 */
#include "compat/system/ProcessGroup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "base/FileText.h"
#include "compat/system/Process.h"
#include "compat/system/ProcessList.h"

namespace compat {

namespace {

// The group field of /proc/<pid>/stat, after the name in parentheses (which
// may itself hold blanks and parentheses).
std::optional<pid_t> groupOf(const std::string& folder) {
    const auto stat = ovix::readFileText(folder + "/stat");
    if (!stat)
        return std::nullopt;
    // The last ')' ends the name, so a name such as "a) b" cannot shift the fields that follow:
    // state, parent, then group.
    const auto nameEnd = stat->rfind(')');
    char state;
    int parent, group;
    if (nameEnd == std::string::npos ||
        std::sscanf(stat->c_str() + nameEnd + 1, " %c %d %d", &state, &parent, &group) != 3)
        return std::nullopt;
    return group;
}

bool holdsEntry(const std::string& folder, std::string_view mark) {
    const auto environment = ovix::readFileText(folder + "/environ");
    if (!environment)
        return false;
    std::string_view rest = *environment;
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        // Entries are NUL-separated, and the last may lack a terminator. There find gives npos,
        // and substr takes the rest.
        if (rest.substr(0, end) == mark)
            return true;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

std::string processFolder(pid_t pid) {
    return "/proc/" + std::to_string(pid);
}

bool isMarkedMember(pid_t pid, pid_t group, std::string_view mark) {
    return isGroupMember(pid, group) && holdsEntry(processFolder(pid), mark);
}

}  // namespace

bool isGroupMember(pid_t pid, pid_t group) {
    const std::string folder = processFolder(pid);
    struct stat info;
    return pid > 0 && stat(folder.c_str(), &info) == 0 && info.st_uid == geteuid() && groupOf(folder) == group;
}

std::size_t endMarkedGroupMembers(pid_t group, std::string_view mark) {
    std::size_t ended = 0;
    for (const pid_t pid : userProcessIds()) {
        if (pid == getpid() || !isMarkedMember(pid, group, mark))
            continue;
        const auto process = Process::open(pid);
        // If the id was reused before the descriptor was opened, the descriptor names the new
        // process, which fails this check and is not signalled.
        if (process && isMarkedMember(pid, group, mark) && process->terminate())
            ++ended;
    }
    return ended;
}

}  // namespace compat
