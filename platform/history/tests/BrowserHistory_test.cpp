#include "platform/history/BrowserHistory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/history/HistoryStore.h"
#include "testing/ForkedChild.h"
#include "testing/ScratchFolder.h"

namespace ovix {

namespace {

namespace fs = std::filesystem;

using Visits = std::vector<std::pair<std::string, std::int64_t>>;

// Keeps what it is handed; `onAdd` runs before each slice is taken.
class RecordingSink final : public BrowserVisitSink {
public:
    std::function<void()> onAdd;
    Visits visits;
    int truncations = 0;  // how many reads were dropped to be made again

    void add(const BrowserVisitSlice& slice) override {
        if (onAdd)
            onAdd();
        for (std::size_t i = 0; i < slice.size(); ++i)
            visits.emplace_back(slice.url(i), slice.seconds(i));
    }
    std::size_t size() const override { return visits.size(); }
    void truncate(std::size_t count) override {
        visits.resize(count);
        ++truncations;
    }
};

// A browser's connection to its Gecko store: the rows (id, "http://<id>/",
// id seconds) with ids from..to, its journal in `mode`.
class Browser {
public:
    Browser(const fs::path& database, const char* mode) {
        fs::create_directories(database.parent_path());
        EXPECT_EQ(sqlite3_open(database.c_str(), &m_db), SQLITE_OK);
        exec(std::string("PRAGMA journal_mode=") + mode);
        exec("PRAGMA wal_autocheckpoint=0");
        exec("CREATE TABLE moz_places(id INTEGER PRIMARY KEY, url TEXT, last_visit_date INTEGER)");
    }
    ~Browser() { sqlite3_close(m_db); }
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << sql << ": " << (error ? error : "");
        sqlite3_free(error);
    }
    void insert(int from, int to) {
        exec("WITH RECURSIVE n(i) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(to) + ") INSERT INTO moz_places SELECT i, 'http://' || i || '/', i * 1000000 FROM n");
    }
    // What the reader should see: the rows as this connection sees them.
    Visits visits() {
        Visits rows;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT url, last_visit_date / 1000000 FROM moz_places ORDER BY id", -1, &statement,
                           nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                              sqlite3_column_int64(statement, 1));
        sqlite3_finalize(statement);
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
};

class BrowserHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"home", "runtime", "tmp"})
            fs::create_directory(m_scratch / folder);
        chmod(runtime().c_str(), 0700);
        setenv("HOME", (m_scratch / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_scratch / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
        setenv("TMPDIR", (m_scratch / "tmp").c_str(), 1);
    }

    fs::path runtime() const { return m_scratch / "runtime"; }
    fs::path store() const { return m_scratch / "home/.mozilla/firefox/profile/places.sqlite"; }
    // The copy folders in `folder`.
    static std::vector<std::string> copiesIn(const fs::path& folder) {
        std::vector<std::string> copies;
        std::error_code ignored;
        for (fs::directory_iterator entry(folder, ignored), end; entry != end; entry.increment(ignored))
            if (entry->path().filename().string().starts_with("ovix-history-"))
                copies.push_back(entry->path().filename());
        return copies;
    }

    testing::ScratchFolder m_scratch;
};

// Beside a browser that commits while the store is copied or read, the rows
// are those of one committed state. Commits appended to the log behind its
// header leave the copy whole: the read stands, with the state it began
// with. A checkpoint, a restart of the log or a rewrite of the database
// spoils it: the read is made again and gives the last state.
TEST_F(BrowserHistoryTest, EachStoreIsReadAsOneCommittedStateBesideAWriter) {
    const struct {
        const char* name;
        const char* journal;
        const char* beforeRead;   // run once the rows are in
        bool betweenSlices;       // the change is made while the rows are read, else once the log is copied
        const char* afterChange;  // run after the change's commit
        int madeAgain;
    } cases[] = {
        {"log copied, then a commit appended behind its header", "WAL", "", false, "", 0},
        {"log copied, then a commit and a checkpoint", "WAL", "", false, "PRAGMA wal_checkpoint(TRUNCATE)", 1},
        {"log copied once checkpointed, then restarted by a commit", "WAL", "PRAGMA wal_checkpoint(PASSIVE)", false, "",
         1},
        {"database read in place, rewritten between slices", "DELETE", "", true, "", 1},
    };
    constexpr int kRows = 3 * static_cast<int>(BrowserVisitSlice::kRows);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(store().parent_path());
        Browser browser(store(), c.journal);
        browser.insert(1, kRows / 2);
        browser.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        browser.insert(kRows / 2 + 1, kRows);
        browser.exec(c.beforeRead);
        const Visits atStart = browser.visits();
        int changes = 0;
        const auto change = [&] {
            if (changes++ > 0)
                return;
            browser.exec("BEGIN; DELETE FROM moz_places WHERE id % 3 = 0; UPDATE moz_places SET id = id + " +
                         std::to_string(kRows) + " WHERE id % 3 = 1;");
            browser.insert(2 * kRows + 1, 3 * kRows);
            browser.exec("COMMIT");
            browser.exec(c.afterChange);
        };
        RecordingSink sink;
        if (c.betweenSlices)
            sink.onAdd = change;
        ASSERT_TRUE(readBrowserHistory(sink, [&](std::string_view copied) {
            if (!c.betweenSlices && copied == "places.sqlite-wal")
                change();
        }));
        EXPECT_GT(changes, 0) << "the change was made";
        EXPECT_EQ(sink.truncations, c.madeAgain);
        EXPECT_TRUE(sink.visits == (c.madeAgain > 0 ? browser.visits() : atStart)) << sink.visits.size() << " rows";
        EXPECT_TRUE(copiesIn(runtime() / "ovix").empty());
    }
}

// A store that changes during every read is made again once whatever the
// first read took, then only while kStoreRetryWindow has not passed since
// the first began, five times in all at most; it is never read.
TEST_F(BrowserHistoryTest, AReadSpoiledEveryTimeIsMadeAgainOnceThenOnlyWithinItsWindow) {
    const struct {
        const char* name;
        bool firstOutlastsTheWindow;
        int fewest, most;  // attempts
    } cases[] = {
        {"each attempt spoiled at once", false, 2, 5},
        {"the first attempt outlasting the window", true, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(store().parent_path());
        Browser browser(store(), "WAL");
        browser.insert(1, 10);
        int attempts = 0;
        RecordingSink sink;
        EXPECT_FALSE(readBrowserHistory(sink, [&](std::string_view copied) {
            if (copied != "places.sqlite-wal")
                return;
            if (attempts++ == 0 && c.firstOutlastsTheWindow)
                std::this_thread::sleep_for(kStoreRetryWindow);
            browser.exec("PRAGMA wal_checkpoint(TRUNCATE)");
            browser.insert(10 + attempts, 10 + attempts);
        }));
        EXPECT_GE(attempts, c.fewest);
        EXPECT_LE(attempts, c.most);
        EXPECT_TRUE(sink.visits.empty());
    }
}

// The inotify watches (their descriptors) that the process holds now.
std::set<int> inotifyWatches() {
    std::set<int> watches;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(fd.path(), error) != "anon_inode:inotify")
            continue;
        std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
        int watch;
        for (std::string line; std::getline(info, line);)
            if (std::sscanf(line.c_str(), "inotify wd:%x", &watch) == 1)
                watches.insert(watch);
    }
    return watches;
}

// Closing an inotify instance makes the kernel wait: one instance serves
// every store of a call, and the next call, each watch numbered anew in it.
TEST_F(BrowserHistoryTest, OneInotifyInstanceWatchesEveryStoreOfOneCallAndTheNext) {
    std::vector<std::unique_ptr<Browser>> browsers;
    for (const char* profile : {"a", "b", "c"}) {
        browsers.push_back(std::make_unique<Browser>(store().parent_path().parent_path() / profile / "places.sqlite",
                                                     "DELETE"));
        browsers.back()->insert(1, 10);
    }
    std::vector<std::set<int>> seen;
    for (int call = 0; call < 2; ++call) {
        RecordingSink sink;
        sink.onAdd = [&] { seen.push_back(inotifyWatches()); };
        ASSERT_TRUE(readBrowserHistory(sink));
        EXPECT_EQ(sink.visits.size(), 30u);
    }
    ASSERT_EQ(seen.size(), 6u);
    std::set<int> all;
    for (const auto& watches : seen) {
        EXPECT_EQ(watches.size(), 1u) << "one watch at a time";
        all.insert(watches.begin(), watches.end());
    }
    EXPECT_EQ(all.size(), 6u) << "each store's watch a new one of the same instance";
}

// A reader that dies holding a copy leaves it; the next read of any process
// removes it, yet never the copy of a reader that lives. The runtime folder
// holds the copies only when nobody else can reach it, else the temporary
// folder does.
TEST_F(BrowserHistoryTest, ACopyLeftByAReaderThatDiedGoesAtTheNextReadWhileALiveOneStays) {
    const struct {
        const char* name;
        mode_t runtimeMode;
        const char* copies;
    } cases[] = {
        {"private runtime folder", 0700, "runtime/ovix"},
        {"runtime folder open to others", 0755, "tmp"},
    };
    Browser browser(store(), "WAL");
    browser.insert(1, 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chmod(runtime().c_str(), c.runtimeMode);
        int copied[2];
        ASSERT_EQ(pipe2(copied, O_CLOEXEC), 0);
        const pid_t reader = fork();
        if (reader == 0) {
            RecordingSink sink;
            readBrowserHistory(sink, [&](std::string_view) {
                if (write(copied[1], "c", 1) == 1)
                    for (;;)
                        pause();
            });
            _exit(1);
        }
        ASSERT_GT(reader, 0);
        close(copied[1]);
        struct Reader {
            pid_t pid;
            void kill() {
                if (pid > 0 && ::kill(pid, SIGKILL) == 0)
                    waitpid(pid, nullptr, 0);
                pid = -1;
            }
            ~Reader() { kill(); }
        } child{reader};
        char byte;
        ASSERT_EQ(read(copied[0], &byte, 1), 1) << "the reader has copied";
        close(copied[0]);
        const auto copies = copiesIn(m_scratch / c.copies);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(copiesIn(runtime() / "ovix").size() + copiesIn(m_scratch / "tmp").size() == 1);

        RecordingSink beside;
        EXPECT_TRUE(readBrowserHistory(beside));
        EXPECT_TRUE(beside.visits == browser.visits());
        EXPECT_EQ(copiesIn(m_scratch / c.copies), copies) << "the live reader's copy stays";

        child.kill();
        RecordingSink next;
        EXPECT_TRUE(readBrowserHistory(next));
        EXPECT_TRUE(copiesIn(m_scratch / c.copies).empty()) << "the dead reader's copy is gone";
    }
}

// The flock locks of this process that the kernel lists.
std::vector<std::string> flocksOfThisProcess() {
    std::vector<std::string> locks;
    std::ifstream listing("/proc/locks");
    for (std::string line; std::getline(listing, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access;
        pid_t pid;
        if (fields >> number >> kind >> mode >> access >> pid && kind == "FLOCK" && pid == getpid())
            locks.push_back(line);
    }
    return locks;
}

// A child that the host forks while a copy lives keeps the copy folder's
// descriptor, and with it the lock, unless the reader gives the lock back
// before it closes the descriptor.
TEST_F(BrowserHistoryTest, AChildForkedWhileACopyLivesKeepsNoLockOfIt) {
    Browser browser(store(), "WAL");
    browser.insert(1, 10);
    const auto before = flocksOfThisProcess();
    std::optional<testing::ForkedChild> child;
    RecordingSink sink;
    ASSERT_TRUE(readBrowserHistory(sink, [&](std::string_view) {
        EXPECT_GT(flocksOfThisProcess().size(), before.size()) << "the copy is locked";
        child.emplace();
    }));
    ASSERT_TRUE(child);
    EXPECT_EQ(flocksOfThisProcess(), before);
}

}  // namespace

}  // namespace ovix
