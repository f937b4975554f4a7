/*
 * Notes the state of a database, its log and its journal when constructed, then compares fresh
 * states and collected folder notifications against those notes each time it is asked. The
 * database and the journal count as changed at any difference or notification. The log counts only
 * when it was replaced, shrank or its header differs. A notification, once noted, stays noted for
 * the watch's life.
 */
#include "platform/history/HistoryStoreWatch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/RegularFile.h"

namespace ovix {

namespace {

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool HistoryStoreWatch::State::operator==(const State& other) const {
    return regular == other.regular && device == other.device && inode == other.inode && size == other.size &&
           sameTime(modified, other.modified) && sameTime(changed, other.changed) && head == other.head;
}

HistoryStoreWatch::HistoryStoreWatch(int folder, const std::string& database)
    : m_folder(folder),
      m_names{database, database + "-wal", database + "-journal"},
      m_notifications("/proc/self/fd/" + std::to_string(folder),
                      IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) {
    // m_notifications is declared before m_before, so the watch exists before any state is noted.
    // A write that lands after a state was noted is therefore still notified.
    for (int file = 0; file < kFiles; ++file)
        m_before[file] = stateOf(static_cast<File>(file));
}

bool HistoryStoreWatch::logHasContent() const {
    return m_before[Log].regular && m_before[Log].size > 0;
}

off_t HistoryStoreWatch::logSize() const {
    return m_before[Log].size;
}

bool HistoryStoreWatch::journalIsHot() const {
    // Only the journal's first byte is looked at: a journal that is present and not empty but
    // starts with zero does not count as hot.
    return m_before[Journal].regular && m_before[Journal].size > 0 && m_before[Journal].head[0] != 0;
}

bool HistoryStoreWatch::isDatabase(int fd) const {
    struct stat info;
    return m_before[Database].regular && fstat(fd, &info) == 0 && info.st_dev == m_before[Database].device &&
           info.st_ino == m_before[Database].inode;
}

bool HistoryStoreWatch::databaseChanged() {
    collectNotifications();
    return changed(Database);
}

bool HistoryStoreWatch::anyChanged() {
    collectNotifications();
    // The log goes through logLost, not changed. For example, a log of 4096 bytes that grows to
    // 8192 behind the same header does not spoil the read.
    return changed(Database) || logLost() || changed(Journal);
}

bool HistoryStoreWatch::changed(File file) const {
    return m_notified[file] || !(stateOf(file) == m_before[file]);
}

bool HistoryStoreWatch::logLost() const {
    const State& before = m_before[Log];
    const State now = stateOf(Log);
    // If the log was absent at the start, only its appearance counts.
    if (!before.regular)
        return now.regular;
    return !now.regular || now.device != before.device || now.inode != before.inode || now.size < before.size ||
           now.head != before.head;
}

HistoryStoreWatch::State HistoryStoreWatch::stateOf(File file) const {
    State state;
    const RegularFile opened = openRegularFileAt(m_folder, m_names[file].c_str(), O_RDONLY);
    struct stat info;
    if (!opened.fd || fstat(opened.fd.get(), &info) != 0)
        return state;
    state.regular = true;
    state.device = info.st_dev;
    state.inode = info.st_ino;
    state.size = info.st_size;
    state.modified = info.st_mtim;
    state.changed = info.st_ctim;
    // A head that cannot be read stays zeroed: the size and times still tell.
    if (pread(opened.fd.get(), state.head.data(), state.head.size(), 0) < 0)
        state.head.fill(0);
    return state;
}

void HistoryStoreWatch::collectNotifications() {
    bool overflowed = false;
    for (const std::string& name : m_notifications.takeChanged(overflowed))
        for (const File file : {Database, Journal})
            if (name == m_names[file])
                m_notified[file] = true;
    // After an overflow, any file may have changed, so the database and the journal both count as
    // changed from here on.
    if (overflowed)
        m_notified.fill(true);
}

}  // namespace ovix
