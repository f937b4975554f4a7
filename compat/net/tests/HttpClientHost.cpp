// A host program for tests: a process that makes requests with the HTTP
// client from threads of its own while it forks, handles signals and exits,
// as a browser that carries the add-on does. It prints what it saw.
//
//   http_client_host fork <url> <children>
//     One request, then <children> children forked while a thread keeps
//     requesting; each child calls exit(). Prints one line per child, in
//     order: "exited N" or "signal N" (SIGALRM: it hung in exit).
//   http_client_host exit <url> <threads>
//     <threads> threads request without end; once each has had an answer,
//     main returns while they still request (SIGALRM ends a hang in exit).
//   http_client_host signals <url> <signals>
//     A self-pipe handler of SIGUSR1 that checks the descriptor it writes to.
//     One request from the main thread, then SIGUSR1 blocked there and on two
//     threads that request without end; <signals> process-directed SIGUSR1,
//     each followed by its handling or by three requests that went by
//     without it; the threads stopped; SIGUSR1 unblocked. Prints "handled H
//     foreign F": F handler runs found something other than the pipe under
//     its number. SIGPIPE keeps its default action.
//   http_client_host fork-while-starting <url> <children>
//     The process's first request, from a thread held as it starts the
//     first thread that serves requests, while <children> children are
//     forked, each of which makes a request; the held thread then let go.
//     Prints one line per child, in order: "refused", "answered" or "hung"
//     (blocked in a wait for good), then "first answered" or "first not
//     answered"; "cannot hold thread starts" alone where the system lets
//     no thread hold another's starts.

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iterator>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "compat/net/HttpClient.h"
#include "testing/ForkedChild.h"

namespace {

// Longer than any exit takes; what outlasts it hung.
constexpr unsigned kHangSeconds = 20;

const char* g_url;  // argv's: nothing at exit destroys it
std::atomic<long> g_answers{0};

void request() {
    if (compat::httpGet({.url = g_url}))
        ++g_answers;
}

// Threads that request until told to stop; each has had an answer once made.
class Requesters {
public:
    explicit Requesters(int count) : m_answered(count) {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] {
                request();
                m_answered.count_down();
                while (!m_stop)
                    request();
            });
        m_answered.wait();
    }
    void stop() {
        m_stop = true;
        for (auto& thread : m_threads)
            thread.join();
        m_threads.clear();
    }

private:
    std::latch m_answered;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

int forkChildren(int children) {
    request();
    Requesters requesters(1);
    std::vector<pid_t> forked;
    for (int i = 0; i < children; ++i) {
        const pid_t child = fork();
        if (child < 0)
            return 1;
        if (child == 0) {
            alarm(kHangSeconds);
            std::exit(0);
        }
        forked.push_back(child);
    }
    requesters.stop();
    for (const pid_t child : forked) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFSIGNALED(status))
            std::printf("signal %d\n", WTERMSIG(status));
        else
            std::printf("exited %d\n", WEXITSTATUS(status));
    }
    return 0;
}

int exitWhileRequesting(int threads) {
    // Never stopped: main returns while they request.
    [[maybe_unused]] static const auto* const requesters = new Requesters(threads);
    alarm(kHangSeconds);
    return 0;
}

// Holds every thread that the calling thread, or a thread it started, starts
// until the returned listener lets it: a seccomp filter that hands each
// clone and clone3 to the listener. -1 when the system allows no such filter.
int holdThreadStarts() {
    sock_filter steps[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(steps)), steps};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return -1;
    return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter));
}

// Waits for the next thread start held by `listener`; false when none can come.
bool nextHeldStart(int listener, seccomp_notif& held) {
    held = {};
    while (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &held) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

void letStart(int listener, const seccomp_notif& held) {
    seccomp_notif_resp going{};
    going.id = held.id;
    going.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &going);
}

int forkWhileStarting(int children) {
    std::promise<int> holding;
    std::atomic<bool> firstAnswered{false};
    std::thread first([&] {
        holding.set_value(holdThreadStarts());
        firstAnswered = compat::httpGet({.url = g_url}).has_value();
    });
    const int listener = holding.get_future().get();
    seccomp_notif held;
    if (listener < 0 || !nextHeldStart(listener, held)) {
        if (listener >= 0)
            close(listener);  // a start it holds fails
        first.join();
        std::printf("cannot hold thread starts\n");
        return 0;
    }
    // The first thread now waits in the making of what serves requests.
    for (int i = 0; i < children; ++i) {
        ovix::testing::ForkedChild child({}, [] { return compat::httpGet({.url = g_url}) ? 1 : 0; });
        child.letGo();
        const bool ended = ovix::testing::eventually([&] { return child.hasEnded() || child.blockedIn(SYS_futex); });
        if (!ended || !child.hasEnded()) {
            child.kill();
            std::printf("hung\n");
        } else {
            std::printf(child.exitStatus() == 0 ? "refused\n" : "answered\n");
        }
    }
    letStart(listener, held);
    // The threads it starts are held in turn, and let go as they come.
    std::thread([listener] {
        for (seccomp_notif next; nextHeldStart(listener, next);)
            letStart(listener, next);
    }).detach();
    first.join();
    std::printf(firstAnswered ? "first answered\n" : "first not answered\n");
    return 0;
}

int g_pipe[2];
struct stat g_pipeIdentity;
std::atomic<int> g_handled{0};
std::atomic<int> g_foreign{0};

void onSignal(int) {
    const int saved = errno;
    struct stat found;
    if (fstat(g_pipe[1], &found) != 0 || found.st_dev != g_pipeIdentity.st_dev || found.st_ino != g_pipeIdentity.st_ino)
        ++g_foreign;
    // What a self-pipe handler does, whatever lies under the number.
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], "s", 1);
    ++g_handled;
    errno = saved;
}

int handleSignals(int signals) {
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0 || fstat(g_pipe[1], &g_pipeIdentity) != 0)
        return 1;
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
    request();
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
    Requesters requesters(2);
    for (int i = 0; i < signals; ++i) {
        const int handled = g_handled;
        const long answers = g_answers;
        kill(getpid(), SIGUSR1);
        while (g_handled == handled && g_answers < answers + 3)
            sched_yield();
    }
    requesters.stop();
    pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
    std::printf("handled %d foreign %d\n", g_handled.load(), g_foreign.load());
    return 0;
}

}  // namespace

// The host forks and exits while its threads are in requests: what they hold
// then, and a request thread that has ended just before its caller joins it,
// are no leaks of the client's.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "detect_leaks=0";
}
#endif
#if defined(__SANITIZE_THREAD__)
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options() {
    return "report_thread_leaks=0";
}
#endif

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s fork|exit|signals|fork-while-starting <url> <count>\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    g_url = argv[2];
    const int count = std::atoi(argv[3]);
    if (mode == "fork")
        return forkChildren(count);
    if (mode == "exit")
        return exitWhileRequesting(count);
    if (mode == "signals")
        return handleSignals(count);
    if (mode == "fork-while-starting")
        return forkWhileStarting(count);
    return 2;
}
