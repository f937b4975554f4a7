/*
 * Reads one store in at most kAttempts attempts, each under a fresh HistoryStoreWatch. An attempt
 * picks one of three reads: the database in place, the database beside a copied log, or a whole
 * copy whose journal sqlite rolls back. An attempt that a change spoils has its rows cut from the
 * sink back to the mark noted before the first attempt, and is made again.
 */
#include "platform/history/HistoryStore.h"

#include <fcntl.h>

#include <chrono>

#include "base/RegularFile.h"
#include "platform/history/HistoryStoreWatch.h"

namespace ovix {

namespace {

constexpr int kAttempts = 5;

enum class Attempt { Read, Failed, Changed };

bool isCorrupt(QueryOutcome outcome) {
    return outcome == QueryOutcome::Corrupt || outcome == QueryOutcome::CutByCorruption;
}

Attempt verdictOf(QueryOutcome outcome) {
    return outcome == QueryOutcome::Read || outcome == QueryOutcome::CutByCorruption ? Attempt::Read : Attempt::Failed;
}

Attempt attemptRead(const HistoryStore& store, const SnapshotFolders& folders, BrowserVisitSink& sink, std::size_t mark,
                    const CopyObserver& afterCopy) {
    using Content = BrowserHistorySnapshot::Content;
    HistoryStoreWatch watch(store.folder.get(), store.name);
    // The database that sqlite reads in place, the one watched.
    const RegularFile database = openRegularFileAt(store.folder.get(), store.name.c_str(), O_RDONLY);
    if (!database.fd)
        return Attempt::Failed;
    // The name may have led to another file between the watch noting it and this open. That counts
    // as a change, so the attempt is made again rather than given up.
    if (!watch.isDatabase(database.fd.get()))
        return Attempt::Changed;
    BrowserHistorySnapshot snapshot;
    if (watch.journalIsHot() || watch.logHasContent()) {
        // A hot journal needs every file copied, so that sqlite can roll it back without touching
        // the original. Log content alone needs only the log.
        const Content content = watch.journalIsHot() ? Content::Whole : Content::Log;
        const bool taken = snapshot.take(folders, store.folder.get(), store.name, content, watch.logSize(), afterCopy);
        // This is checked before whether the copy was taken, so that a change during copying leads
        // to another attempt rather than to giving up.
        if (watch.anyChanged())
            return Attempt::Changed;
        if (!taken)
            return Attempt::Failed;
        if (content == Content::Log) {
            // The database in place, beside the copied log.
            const DatabaseName withCopiedLog{snapshot.database(), database.fd.get()};
            const QueryOutcome outcome = queryHistory(withCopiedLog, false, *store.query, sink);
            return watch.databaseChanged() ? Attempt::Changed : verdictOf(outcome);
        }
        // Read-write, for sqlite to roll the journal back in the copy.
        const QueryOutcome outcome = queryHistory({snapshot.database()}, true, *store.query, sink);
        // A corrupt copy gives way to the read in place only when the log had no content, because
        // the read in place ignores the log. The copy's rows are cut first.
        if (!isCorrupt(outcome) || watch.logHasContent())
            return verdictOf(outcome);
        sink.truncate(mark);
    }
    const DatabaseName inPlace{"/proc/self/fd/" + std::to_string(database.fd.get()), database.fd.get(), true};
    const QueryOutcome outcome = queryHistory(inPlace, false, *store.query, sink);
    return watch.databaseChanged() ? Attempt::Changed : verdictOf(outcome);
}

}  // namespace

bool readHistoryStore(const HistoryStore& store, const SnapshotFolders& folders, BrowserVisitSink& sink,
                      const CopyObserver& afterCopy) {
    const std::size_t mark = sink.size();
    const auto start = std::chrono::steady_clock::now();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const Attempt result = attemptRead(store, folders, sink, mark, afterCopy);
        if (result == Attempt::Read)
            return true;
        sink.truncate(mark);
        // The first spoiled attempt is always made again. For example, with the 1000 ms window, if
        // the second attempt is spoiled and ends 1200 ms after the start, the call returns false.
        if (result == Attempt::Failed || (attempt > 0 && std::chrono::steady_clock::now() - start >= kStoreRetryWindow))
            return false;
    }
    // Reached only after five spoiled attempts, whose rows have already been cut.
    return false;
}

}  // namespace ovix
