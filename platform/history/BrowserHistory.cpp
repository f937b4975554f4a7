#include "platform/history/BrowserHistory.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <utility>

#include "base/FileText.h"
#include "base/RegularFile.h"
#include "compat/system/XdgFolders.h"
#include "platform/history/GeckoProfileList.h"
#include "platform/history/HistoryStore.h"

namespace ovix {

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
// 100-nanosecond intervals from 1601-01-01 to 1970-01-01 UTC; a multiple of
// 10, so the bounds below are exact.
constexpr std::int64_t kIntervalsBefore1970 = 116444736000000000;
constexpr std::int64_t kMicroseconds = 1000000;

// A Gecko time p (microseconds since 1970) is 10 p + kIntervalsBefore1970
// intervals since 1601; nullopt when that count does not fit 64 bits.
std::optional<std::int64_t> secondsOfGeckoTime(std::int64_t p) {
    if (p < kInt64Min / 10 - kIntervalsBefore1970 / 10 || p > kInt64Max / 10 - kIntervalsBefore1970 / 10)
        return std::nullopt;
    return p / kMicroseconds;
}

// A Chromium time t (microseconds since 1601) is 10 t intervals since 1601.
std::optional<std::int64_t> secondsOfChromiumTime(std::int64_t t) {
    if (t < kInt64Min / 10 || t > kInt64Max / 10)
        return std::nullopt;
    return (t - kIntervalsBefore1970 / 10) / kMicroseconds;
}

struct StoreKind {
    const char* fileName;
    HistoryQuery query;
};

constexpr StoreKind kGecko{
    "places.sqlite",
    {"SELECT url, last_visit_date FROM moz_places WHERE last_visit_date IS NOT NULL ORDER BY id", secondsOfGeckoTime},
};
constexpr StoreKind kChromium{
    "History",
    {"SELECT url, last_visit_time FROM urls WHERE last_visit_time > 0 ORDER BY id", secondsOfChromiumTime},
};

using FileId = std::pair<dev_t, ino_t>;

// sqlite keeps a database's log and journal beside the file that its name
// leads to: the folder of that file and the file's name in it; no folder when
// it cannot be found.
UniqueFd folderOfLinkedFile(int file, std::string& name) {
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(file);
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof target) || target[0] != '/')
        return {};
    const fs::path path(std::string(target, static_cast<std::size_t>(length)));
    UniqueFd folder(open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat named, opened;
    if (!folder || fstatat(folder.get(), path.filename().c_str(), &named, 0) != 0 || fstat(file, &opened) != 0 ||
        named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        return {};
    name = path.filename();
    return folder;
}

// The store of the profile folder `profile` (a name or a path) of the
// browser folder `browser` when the profile holds a database of `kind` that
// was not found before. When the folder cannot be entered: a store without
// a folder (one that cannot be read) when `closedCounts`, else none.
std::optional<HistoryStore> storeOfProfile(int browser, const std::string& profile, const StoreKind& kind,
                                           bool closedCounts, std::set<FileId>& seen) {
    HistoryStore store{{}, kind.fileName, &kind.query};
    const auto closed = [&]() -> std::optional<HistoryStore> {
        return closedCounts ? std::optional(std::move(store)) : std::nullopt;
    };
    UniqueFd folder(openat(browser, profile.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat database;
    if (!folder)
        return errno == ENOENT || errno == ENOTDIR ? std::nullopt : closed();
    if (fstatat(folder.get(), kind.fileName, &database, 0) != 0)
        return errno == ENOENT ? std::nullopt : closed();
    if (!seen.insert({database.st_dev, database.st_ino}).second)
        return std::nullopt;
    const RegularFile opened = openRegularFileAt(folder.get(), kind.fileName, O_RDONLY);
    if (!opened.fd)
        return store;
    struct stat entry;
    if (fstatat(folder.get(), kind.fileName, &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode))
        folder = folderOfLinkedFile(opened.fd.get(), store.name);
    store.folder = std::move(folder);
    return store;
}

// The folders directly under the browser folder open as `browser`, in byte
// order of their names.
std::vector<std::string> profileFolders(int browser) {
    std::vector<std::string> profiles;
    DIR* listing = fdopendir(fcntl(browser, F_DUPFD_CLOEXEC, 0));
    if (!listing)
        return profiles;
    while (const dirent* entry = readdir(listing)) {
        struct stat info;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 &&
            fstatat(browser, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode))
            profiles.emplace_back(entry->d_name);
    }
    closedir(listing);
    std::sort(profiles.begin(), profiles.end());
    return profiles;
}

void addStore(std::optional<HistoryStore> store, std::vector<HistoryStore>& stores) {
    if (store)
        stores.push_back(std::move(*store));
}

// The Gecko profiles: those that profiles.ini lists, in its order, then the
// folders under `browserFolder`. A folder that cannot be entered counts when
// profiles.ini lists it, or when there is no profiles.ini to tell.
void addGeckoProfiles(const fs::path& browserFolder, std::set<FileId>& seen, std::vector<HistoryStore>& stores) {
    const UniqueFd browser(open(browserFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!browser)
        return;
    const auto profilesIni = readFileText(browserFolder / "profiles.ini", {.followLinks = true});
    if (profilesIni)
        for (const std::string& listed : listedGeckoProfiles(*profilesIni))
            addStore(storeOfProfile(browser.get(), listed, kGecko, true, seen), stores);
    for (const std::string& profile : profileFolders(browser.get()))
        addStore(storeOfProfile(browser.get(), profile, kGecko, !profilesIni, seen), stores);
}

// The names that Chromium-family browsers give profile folders, beside which
// their configuration folder holds others ("Crash Reports", ...).
bool isChromiumProfileName(std::string_view name) {
    return name == "Default" || name.starts_with("Profile ") || name == "Guest Profile" || name == "System Profile";
}

// The Chromium-family profiles under `browserFolder`. A folder that cannot
// be entered counts when its name is a profile's.
void addChromiumProfiles(const fs::path& browserFolder, std::set<FileId>& seen, std::vector<HistoryStore>& stores) {
    const UniqueFd browser(open(browserFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!browser)
        return;
    for (const std::string& profile : profileFolders(browser.get()))
        addStore(storeOfProfile(browser.get(), profile, kChromium, isChromiumProfileName(profile), seen), stores);
}

std::vector<HistoryStore> findStores() {
    std::vector<HistoryStore> stores;
    std::set<FileId> seen;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        addGeckoProfiles(fs::path(home) / ".mozilla" / "firefox", seen, stores);
    if (const fs::path config = compat::configHome(); !config.empty()) {
        addChromiumProfiles(config / "chromium", seen, stores);
        addChromiumProfiles(config / "google-chrome", seen, stores);
    }
    return stores;
}

}  // namespace

bool readBrowserHistory(BrowserVisitSink& sink, const CopyObserver& afterCopy) {
    // Opened first, so that copies left by processes that died go even when
    // no store needs a copy.
    const SnapshotFolders folders;
    const std::vector<HistoryStore> stores = findStores();
    bool anyRead = false;
    for (const HistoryStore& store : stores)
        if (store.folder && readHistoryStore(store, folders, sink, afterCopy))
            anyRead = true;
    return anyRead || stores.empty();
}

}  // namespace ovix
