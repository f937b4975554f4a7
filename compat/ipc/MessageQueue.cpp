/*
 * Gives each thread a queue of thread messages, timers and a quit request, which other threads of
 * the process and other processes of the same user can post to. A queue is made on the thread's
 * first use. It holds a locked deque, an eventfd that in-process posts signal, and a datagram
 * socket bound in the runtime folder under the thread id, through which other processes send
 * fixed-size records. Taking a message first clears the eventfd and drains the socket into the
 * deque, then serves posted messages, then a pending quit, then a due timer; only the owning
 * thread takes. A thread_local holder retires the queue when its thread exits, and names left by
 * dead threads are removed whenever a new queue is made.
 */
#include "compat/ipc/MessageQueue.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "compat/ipc/MessageWindow.h"
#include "compat/system/Waitable.h"
#include "compat/system/XdgFolders.h"

namespace compat {

namespace {

using Clock = std::chrono::steady_clock;

// What crosses between processes: a thread message, never a window.
struct WireMessage {
    std::uint32_t message;
    std::uint32_t reserved;
    std::uint64_t wParam;
    std::int64_t lParam;
};
// The receiver drops any datagram of another size, so this size is part of the format; reserved is
// sent as zero.
static_assert(sizeof(WireMessage) == 24);

// As many posted messages as a queue holds before posts fail.
constexpr std::size_t kQueueLimit = 10000;
// SetTimer raises shorter periods, 0 included, to this.
constexpr unsigned kMinimumPeriodMs = 10;
// How long a post waits at most for room in another process's full queue.
constexpr std::chrono::milliseconds kFullQueuePatience(250);
// How often a wait for another thread's queue looks again.
constexpr std::chrono::milliseconds kQueuePollPeriod(5);

// due is when the timer fires next; taking its WM_TIMER moves it one period past that moment.
struct Timer {
    WindowHandle window;
    unsigned id;
    Clock::duration period;
    Clock::time_point due;
};

struct ThreadQueue {
    ThreadId owner = 0;
    // Lets retire tell the creating process from a child made by fork.
    pid_t ownerProcess = 0;
    int socket = -1;
    int wake = -1;  // eventfd that in-process posts signal
    std::filesystem::path socketPath;

    std::mutex mutex;  // guards posted and closed
    std::deque<Message> posted;
    bool closed = false;

    // Touched only by the owning thread.
    bool quitPending = false;
    int quitCode = 0;
    // Checked in vector order, so of several due timers the one earlier in the vector comes first.
    std::vector<Timer> timers;
    unsigned lastThreadTimerId = 0;

    // retire closes the socket and sets it to -1. wake is closed only here, when the last shared
    // owner lets the queue go, so a poster that still holds the queue writes to an open
    // descriptor.
    ~ThreadQueue() {
        if (socket >= 0)
            close(socket);
        if (wake >= 0)
            close(wake);
    }

    bool push(const Message& message) {
        {
            std::lock_guard lock(mutex);
            // retire sets closed under this same mutex, so once it is set every later push fails
            // with ESRCH; a full deque fails with EAGAIN.
            if (closed) {
                errno = ESRCH;
                return false;
            }
            if (posted.size() >= kQueueLimit) {
                errno = EAGAIN;
                return false;
            }
            posted.push_back(message);
        }
        // Written after the lock is released. The counter only has to become non-zero for the
        // owner's poll to wake, so the result is ignored.
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = write(wake, &one, sizeof one);
        return true;
    }
};

// Never destroyed: threads may post while the process exits.
std::mutex& queuesMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::unordered_map<ThreadId, std::shared_ptr<ThreadQueue>>& queues() {
    static auto* map = new std::unordered_map<ThreadId, std::shared_ptr<ThreadQueue>>;
    return *map;
}

std::shared_ptr<ThreadQueue> queueOfThisProcess(ThreadId thread) {
    std::lock_guard lock(queuesMutex());
    auto found = queues().find(thread);
    return found == queues().end() ? nullptr : found->second;
}

bool socketAddress(ThreadId thread, sockaddr_un& address, socklen_t& length) {
    // The name is the thread id in decimal inside the runtime folder. With its terminating zero it
    // must fit in sun_path, or the call fails with ENAMETOOLONG.
    const std::string path = (runtimeFolder() / std::to_string(thread)).string();
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // The length counts the terminating zero after the path.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

// Whether a socket of that name is bound by a live queue: a datagram socket
// connects to it; a name left by a dead queue refuses.
bool queueTakesPosts(ThreadId thread) {
    sockaddr_un address;
    socklen_t length;
    if (!socketAddress(thread, address, length))
        return false;
    // Any failure, such as a name too long or no socket, counts as not taking posts.
    const int probe = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const bool connected = connect(probe, reinterpret_cast<sockaddr*>(&address), length) == 0;
    close(probe);
    return connected;
}

// Whether a thread of that id runs, in this process or another.
bool threadRuns(ThreadId thread) {
    // Signal 0 only checks the id. EPERM means the id exists under another user, which still
    // counts as running.
    return kill(static_cast<pid_t>(thread), 0) == 0 || errno == EPERM;
}

// Removes the socket names that queues of threads that are gone left in the
// runtime folder (their processes were killed). A name whose thread runs
// stays: that thread may be binding it anew.
void removeQueuesOfGoneThreads() {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(runtimeFolder(), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename();
        ThreadId thread = 0;
        const auto [rest, parsed] = std::from_chars(name.data(), name.data() + name.size(), thread);
        // Only names made wholly of a non-zero decimal id are considered, so other files in the
        // folder stay. removeQueueOfDeadThread checks again that nothing is bound before
        // unlinking.
        if (parsed == std::errc() && rest == name.data() + name.size() && thread != 0 && !threadRuns(thread))
            removeQueueOfDeadThread(thread);
    }
}

// Ends a queue on its thread's exit: posts fail from then on, and the socket
// name is freed for a later thread of the same id.
void retire(ThreadQueue& queue) {
    forgetWindowsOfThread(queue.owner);
    {
        std::lock_guard lock(queuesMutex());
        // Erasing from the map first sends later in-process posts down the socket path, which
        // fails once the name is gone. Marking closed then fails posters that already hold the
        // queue.
        queues().erase(queue.owner);
    }
    std::lock_guard lock(queue.mutex);
    queue.closed = true;
    // A child made by fork inherits the holder but not the name.
    if (queue.ownerProcess == getpid())
        unlink(queue.socketPath.c_str());
    close(queue.socket);
    // Set to -1 so that the destructor does not close it a second time.
    queue.socket = -1;
}

struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        if (queue)
            retire(*queue);
    }
};
// Thread-local, so its destructor runs as each thread that made a queue exits.
thread_local QueueHolder t_holder;

std::shared_ptr<ThreadQueue> makeQueue() {
    if (!ensureRuntimeFolder())
        return nullptr;
    // Any failure returns null without registering the queue, and ownQueue tries again on the next
    // call. Descriptors opened so far close with the dropped queue.
    removeQueuesOfGoneThreads();
    auto queue = std::make_shared<ThreadQueue>();
    queue->owner = currentThreadId();
    queue->ownerProcess = getpid();
    sockaddr_un address;
    socklen_t length;
    if (!socketAddress(queue->owner, address, length))
        return nullptr;
    queue->socketPath = address.sun_path;
    queue->socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (queue->socket < 0)
        return nullptr;
    const int on = 1;
    // SO_PASSCRED makes the kernel attach the sender's credentials to each datagram; drainSocket
    // drops any datagram without them.
    if (setsockopt(queue->socket, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0)
        return nullptr;
    // A name left by a dead thread of the same id is stale.
    unlink(address.sun_path);
    if (bind(queue->socket, reinterpret_cast<sockaddr*>(&address), length) != 0)
        return nullptr;
    queue->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (queue->wake < 0) {
        // The socket is already bound, so its name is removed before giving up.
        unlink(address.sun_path);
        return nullptr;
    }
    std::lock_guard lock(queuesMutex());
    // Only from here on can other threads of the process find the queue.
    queues()[queue->owner] = queue;
    return queue;
}

ThreadQueue* ownQueue() {
    // A failed creation leaves the holder empty, so each call retries.
    if (!t_holder.queue)
        t_holder.queue = makeQueue();
    return t_holder.queue.get();
}

int senderSocket() {
    // One unbound socket, made on first use, sends for every thread. If making it failed, it stays
    // -1 and every cross-process post fails.
    static const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return fd;
}

bool sendToOtherProcess(ThreadId thread, const Message& message) {
    sockaddr_un address;
    socklen_t length;
    if (!socketAddress(thread, address, length))
        return false;
    const int fd = senderSocket();
    if (fd < 0)
        return false;
    // The sender's pid is not sent; the receiver takes it from the kernel's credentials.
    const WireMessage wire{message.message, 0, message.wParam, static_cast<std::int64_t>(message.lParam)};
    // The kernel holds few datagrams for a socket (net.unix.max_dgram_qlen,
    // often 10): a receiver that is busy for a moment gets a little time to
    // take them before the post fails.
    auto pause = std::chrono::milliseconds(1);
    // Waits double from 1 ms, so attempts come after 0, 1, 3, 7 ... 127 and 255 ms of waiting. The
    // attempt at 255 is the last, so a full queue costs at most 255 ms of sleep. A continue on
    // EINTR still runs the increment, which advances the backoff without sleeping.
    for (auto waited = std::chrono::milliseconds(0);; waited += pause, pause *= 2) {
        const ssize_t sent =
            sendto(fd, &wire, sizeof wire, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address), length);
        if (sent == static_cast<ssize_t>(sizeof wire))
            return true;
        if (sent < 0 && errno == EINTR)
            continue;
        // A short send, any error but EAGAIN, or spent patience fails at once, with errno left
        // from sendto.
        if (sent >= 0 || errno != EAGAIN || waited >= kFullQueuePatience)
            return false;
        std::this_thread::sleep_for(pause);
    }
}

// Closes descriptors that a sender passed along; a queue never takes them.
void closePassedDescriptors(cmsghdr* header) {
    // The count of descriptors is the payload after the header divided by sizeof(int). Each is
    // copied out, because the data need not be aligned for int.
    const auto bytes = header->cmsg_len - CMSG_LEN(0);
    const auto* fds = reinterpret_cast<const int*>(CMSG_DATA(header));
    for (std::size_t i = 0; i < bytes / sizeof(int); ++i) {
        int fd;
        std::memcpy(&fd, fds + i, sizeof fd);
        close(fd);
    }
}

// Moves every datagram waiting on the socket into the queue, keeping only
// well-formed ones from the queue's own user.
void drainSocket(ThreadQueue& queue) {
    for (;;) {
        WireMessage wire;
        // Room for one credentials record and up to 16 passed descriptors.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(16 * sizeof(int))];
        iovec data{&wire, sizeof wire};
        msghdr header{};
        header.msg_iov = &data;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        // MSG_CMSG_CLOEXEC marks received descriptors close-on-exec before closePassedDescriptors
        // closes them. The loop ends on EAGAIN once the socket is empty, or on any other error.
        const ssize_t received = recvmsg(queue.socket, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        const ucred* sender = nullptr;
        for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level != SOL_SOCKET)
                continue;
            if (c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len == CMSG_LEN(sizeof(ucred)))
                sender = reinterpret_cast<const ucred*>(CMSG_DATA(c));
            else if (c->cmsg_type == SCM_RIGHTS)
                closePassedDescriptors(c);
        }
        // Datagrams of the wrong size, cut short or without credentials are dropped, and the loop
        // moves on to the next.
        if (received != static_cast<ssize_t>(sizeof wire) || (header.msg_flags & MSG_TRUNC) || !sender)
            continue;
        // Only senders with this process's effective user id are kept.
        if (sender->uid != geteuid())
            continue;
        // The message has no window; the sender's pid from the credentials becomes senderProcess.
        const Message message{0, wire.message, static_cast<std::uintptr_t>(wire.wParam),
                              static_cast<std::intptr_t>(wire.lParam), static_cast<std::uint32_t>(sender->pid)};
        std::lock_guard lock(queue.mutex);
        // A full deque drops the datagram without a trace; its sender already saw success.
        if (queue.posted.size() < kQueueLimit)
            queue.posted.push_back(message);
    }
}

bool takeNext(ThreadQueue& queue, Message& out, bool remove) {
    std::uint64_t signals;
    // Clearing the eventfd before draining and looking means a post that lands after this read
    // leaves it set, so the next poll returns at once and nothing posted waits. When the counter
    // is zero, the nonblocking read just fails.
    [[maybe_unused]] const auto cleared = read(queue.wake, &signals, sizeof signals);
    drainSocket(queue);
    {
        std::lock_guard lock(queue.mutex);
        if (!queue.posted.empty()) {
            out = queue.posted.front();
            // Without remove, a peek leaves the message in place.
            if (remove)
                queue.posted.pop_front();
            return true;
        }
    }
    // WM_QUIT comes only once the deque is empty, and once per PostQuitMessage; its wParam is the
    // exit code.
    if (queue.quitPending) {
        out = Message{0, WM_QUIT, static_cast<std::uintptr_t>(queue.quitCode), 0, currentProcessId()};
        if (remove)
            queue.quitPending = false;
        return true;
    }
    const auto now = Clock::now();
    for (auto& timer : queue.timers) {
        if (timer.due <= now) {
            out = Message{timer.window, WM_TIMER, timer.id, 0, currentProcessId()};
            if (remove)
                timer.due = now + timer.period;
            return true;
        }
    }
    return false;
}

void waitForActivity(ThreadQueue& queue) {
    // Sleeps until the earliest timer, rounded up to whole milliseconds and never below 0: 2.3 ms
    // left waits 3. With no timers it waits without limit.
    int timeoutMs = -1;
    if (!queue.timers.empty()) {
        auto due = std::min_element(queue.timers.begin(), queue.timers.end(), [](const Timer& a, const Timer& b) {
                       return a.due < b.due;
                   })->due;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
        timeoutMs = static_cast<int>(std::max<long long>(0, left));
    }
    pollfd fds[2] = {{queue.socket, POLLIN, 0}, {queue.wake, POLLIN, 0}};
    // The result of poll is ignored; GetMessage looks again either way.
    poll(fds, 2, timeoutMs);
}

}  // namespace

ThreadId currentThreadId() {
    return static_cast<ThreadId>(gettid());
}

ThreadId currentProcessId() {
    return static_cast<ThreadId>(getpid());
}

bool ensureMessageQueue() {
    return ownQueue() != nullptr;
}

bool PostThreadMessage(ThreadId thread, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    // Thread id 0 is refused with ENOENT.
    if (thread == 0) {
        errno = ENOENT;
        return false;
    }
    const Message posted{0, message, wParam, lParam, currentProcessId()};
    // A queue of this process takes the message directly. Otherwise it goes out as a datagram,
    // which fails if no live queue is bound to that id's name.
    if (auto queue = queueOfThisProcess(thread))
        return queue->push(posted);
    return sendToOtherProcess(thread, posted);
}

bool postToThreadOfThisProcess(ThreadId thread, const Message& message) {
    auto queue = queueOfThisProcess(thread);
    if (!queue) {
        errno = ESRCH;
        return false;
    }
    // Unlike PostThreadMessage, this keeps the given window and reaches only queues of this
    // process.
    Message own = message;
    own.senderProcess = currentProcessId();
    return queue->push(own);
}

bool waitForThreadQueue(ThreadId thread, const Waitable& owner, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Looks every 5 ms until a bound name takes posts, the timeout passes or owner ends; only the
    // first case returns true.
    for (;;) {
        if (queueTakesPosts(thread))
            return true;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        // A queue appears within a few milliseconds of its thread's start;
        // the owner's end cuts the wait short.
        if (waitForAny({&owner}, std::min(left, kQueuePollPeriod)))
            return false;
    }
}

void removeQueueOfDeadThread(ThreadId thread) {
    sockaddr_un address;
    socklen_t length;
    // Only a name that refuses connections is removed, so a live queue keeps its name.
    if (socketAddress(thread, address, length) && !queueTakesPosts(thread))
        unlink(address.sun_path);
}

int GetMessage(Message& message) {
    ThreadQueue* queue = ownQueue();
    if (!queue)
        return -1;
    // Blocks until something can be taken. The result is -1 without a queue, 0 for WM_QUIT, else
    // 1.
    while (!takeNext(*queue, message, true))
        waitForActivity(*queue);
    return message.message == WM_QUIT ? 0 : 1;
}

bool PeekMessage(Message& message, bool remove) {
    // Makes the thread's queue if it has none.
    ThreadQueue* queue = ownQueue();
    return queue && takeNext(*queue, message, remove);
}

void PostQuitMessage(int exitCode) {
    // Only the owning thread reaches its queue here, so the flag needs no lock or signal and is
    // seen at that thread's next take. A second call before then replaces the code.
    if (ThreadQueue* queue = ownQueue()) {
        queue->quitPending = true;
        queue->quitCode = exitCode;
    }
}

unsigned SetTimer(WindowHandle window, unsigned id, unsigned milliseconds) {
    ThreadQueue* queue = ownQueue();
    if (!queue)
        return 0;
    // A window timer must be set by the thread that owns the window; otherwise the call fails with
    // EPERM.
    if (window != 0 && windowThread(window) != queue->owner) {
        errno = EPERM;
        return 0;
    }
    const auto period = std::chrono::milliseconds(std::max(milliseconds, kMinimumPeriodMs));
    auto& timers = queue->timers;
    auto same = [&](unsigned candidate) {
        return std::find_if(timers.begin(), timers.end(),
                            [&](const Timer& t) { return t.window == window && t.id == candidate; });
    };
    // A thread timer with id 0, or with an id not in use, gets a fresh id from the counter that
    // skips 0 and ids in use: the first SetTimer(0, 7, ...) on a thread returns 1, not 7. An id
    // already in use resets that timer.
    if (window == 0 && (id == 0 || same(id) == timers.end())) {
        do {
            id = ++queue->lastThreadTimerId;
        } while (id == 0 || same(id) != timers.end());
    }
    // The first WM_TIMER is due one period from now.
    const Timer timer{window, id, period, Clock::now() + period};
    if (auto existing = same(id); existing != timers.end())
        *existing = timer;
    else
        timers.push_back(timer);
    // Window timers return their id, or 1 for id 0; thread timers return the id chosen.
    return window == 0 || id != 0 ? id : 1;
}

bool KillTimer(WindowHandle window, unsigned id) {
    // Reads the holder directly, so a thread without a queue gets false without making one.
    ThreadQueue* queue = t_holder.queue.get();
    if (!queue)
        return false;
    auto& timers = queue->timers;
    auto found =
        std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == window && t.id == id; });
    if (found == timers.end())
        return false;
    timers.erase(found);
    return true;
}

void killWindowTimers(WindowHandle window) {
    // Removes only timers on the calling thread's queue.
    if (ThreadQueue* queue = t_holder.queue.get())
        std::erase_if(queue->timers, [&](const Timer& t) { return t.window == window; });
}

}  // namespace compat
