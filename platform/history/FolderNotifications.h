#pragma once
// The kernel's change notifications (inotify) for the entries of one folder.
// Closing an inotify instance that has watched a folder makes the closing
// thread wait for the kernel (some 10 ms), so instances are not closed:
// each object takes an idle one of this process, or makes one, and gives it
// back when it goes (up to a few are kept; the rest are closed). An instance
// given back carries no watch and no pending notification into its next use.
// A child made by fork closes its copies of the idle instances, which its
// parent still reads from.
//
// Thread safety: one object per thread; objects on several threads at once.

#include <cstdint>
#include <string>
#include <vector>

namespace ovix {

class FolderNotifications {
public:
    // Starts watching `folder` (a path) for `events` of its entries. Without
    // an instance (the user's inotify instances used up) or a watch, nothing
    // is ever notified: see watching().
    FolderNotifications(const std::string& folder, std::uint32_t events);
    ~FolderNotifications();
    FolderNotifications(const FolderNotifications&) = delete;
    FolderNotifications& operator=(const FolderNotifications&) = delete;

    bool watching() const { return m_watch >= 0; }

    // The names of the entries notified since the last call, in order, each
    // as often as notified. `overflowed` is set when the kernel dropped
    // notifications: then any entry may have changed.
    std::vector<std::string> takeChanged(bool& overflowed);

private:
    int m_instance = -1;
    int m_watch = -1;
};

}  // namespace ovix
