/*
 * Records desktop events in a bounded in-memory deque and, when a journal path is set, in a file.
 * Both happen under one mutex, so lines from different threads reach memory and the file in the
 * same order. desktopEvents copies the deque under the lock and clearDesktopEvents empties it;
 * neither touches the file. journalQuote formats one field of a line.
 */
#include "compat/desktop/DesktopJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <mutex>

#include "base/UniqueFd.h"

namespace compat {

namespace {

// Guards g_events, and also serializes the file appends made while recording.
std::mutex g_lock;
std::deque<std::string> g_events;

void appendToJournalFile(const std::string& line) {
    const char* path = std::getenv("OVIX_DESKTOP_JOURNAL");
    // Read on every call, so a path set later takes effect for the next line; unset or empty means
    // memory only.
    if (!path || !*path)
        return;
    // Opened for each line in append mode, created with mode 0600, and closed when fd leaves
    // scope.
    const ovix::UniqueFd fd(open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd)
        return;
    // One write: a reader never sees half a line.
    const std::string whole = line + '\n';
    [[maybe_unused]] const auto written = write(fd.get(), whole.data(), whole.size());
}

}  // namespace

void recordDesktopEvent(const std::string& line) {
    std::lock_guard lock(g_lock);
    g_events.push_back(line);
    // Drops the oldest line once the limit is passed, so the 1001st line pushes out the first.
    if (g_events.size() > kKeptDesktopEvents)
        g_events.pop_front();
    appendToJournalFile(line);
}

std::vector<std::string> desktopEvents() {
    std::lock_guard lock(g_lock);
    return {g_events.begin(), g_events.end()};
}

void clearDesktopEvents() {
    std::lock_guard lock(g_lock);
    g_events.clear();
}

std::string journalQuote(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string quoted = "\"";
    // unsigned char, so bytes from 0x80 upward pass through unchanged instead of comparing as
    // negative.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            quoted += "\\x";
            // Two hex digits, high nibble first: a tab (0x09) becomes \x09 and ESC (0x1B) becomes
            // \x1b.
            quoted += kHex[c >> 4];
            quoted += kHex[c & 15];
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + '"';
}

}  // namespace compat
