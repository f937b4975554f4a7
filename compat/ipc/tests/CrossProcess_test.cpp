// Thread messages, the named mutex and descriptors across real processes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/UniqueFd.h"
#include "compat/ipc/MessageQueue.h"
#include "compat/ipc/NamedMutex.h"
#include "compat/store/RegistryKey.h"
#include "compat/store/RegistryLock.h"
#include "compat/system/ExclusiveAppendFile.h"
#include "compat/system/Process.h"
#include "compat/system/XdgFolders.h"
#include "testing/ForkedChild.h"
#include "testing/RuntimeFolderTest.h"
#include "testing/ScratchFolder.h"

namespace {

using namespace std::chrono_literals;
using ovix::testing::eventually;
using ovix::testing::readFile;

// The fixture gives each test the runtime folder that RuntimeFolderTest sets up, makes sure it
// exists before any queue or lock is made, and keeps a scratch folder for outputs.
class CrossProcess : public ovix::testing::RuntimeFolderTest {
protected:
    void SetUp() override {
        RuntimeFolderTest::SetUp();
        ASSERT_TRUE(compat::ensureRuntimeFolder());
    }

    // Runs a shell command line with this process's environment.
    std::optional<compat::Process> shell(const std::string& command, const std::vector<std::string>& prefix = {}) {
        // Without a prefix the command runs as /bin/sh -c command. With one, such as
        // {"/usr/bin/setpriv", "--reuid=65534", ...}, the prefix's first word becomes the program,
        // its other words become the first arguments, and /bin/sh -c command follows them.
        compat::ProcessStart start{
            .program = "/bin/sh", .arguments = {"-c", command}, .environment = compat::currentEnvironment()};
        if (!prefix.empty()) {
            start.program = prefix[0];
            start.arguments.assign(prefix.begin() + 1, prefix.end());
            start.arguments.insert(start.arguments.end(), {"/bin/sh", "-c", command});
        }
        return compat::Process::start(start);
    }

    // -1 stands for a process that could not start or did not end within 20 s. Otherwise the
    // shell's exit code is returned, so callers can tell 0 from a tool's own code such as 1.
    int run(const std::string& command, const std::vector<std::string>& prefix = {}) {
        auto process = shell(command, prefix);
        if (!process || !process->wait(20s))
            return -1;
        return *process->exitCode();
    }

    // Starts the tool listening; returns its thread id once it is ready.
    compat::ThreadId listen(const std::string& options, const std::filesystem::path& output) {
        // exec makes the tool replace the shell, so m_listener's pid is the tool's own pid and
        // terminating it ends the tool itself. The tool's output goes to the file that the loop
        // below polls.
        m_listener = shell("exec " + std::string(THREADMSG_TOOL) + " listen " + options + " > " + output.string());
        compat::ThreadId thread = 0;
        // The output is polled until its first words read "listening" followed by a number, which
        // is the tool's thread id. Callers check the returned id against 0.
        eventually([&] {
            std::istringstream text(readFile(output));
            std::string word;
            return (text >> word >> thread) && word == "listening";
        });
        return thread;
    }

    std::vector<std::string> lines(const std::filesystem::path& path) {
        std::vector<std::string> result;
        std::istringstream text(readFile(path));
        for (std::string line; std::getline(text, line);)
            result.push_back(line);
        return result;
    }

    // Waits for the next message of this thread, up to `limit`.
    bool receive(compat::Message& message, std::chrono::milliseconds limit) {
        // With no window and id 0, SetTimer makes a new thread timer and returns its id, which
        // bounds the wait. Posted messages come before timers, so a waiting message wins. If the
        // limit passes first, GetMessage gives that WM_TIMER, and the method returns false.
        const unsigned timer = compat::SetTimer(0, 0, static_cast<unsigned>(limit.count()));
        compat::GetMessage(message);
        compat::KillTimer(0, timer);
        return !(message.message == compat::WM_TIMER && message.wParam == timer);
    }

    ovix::testing::ScratchFolder m_files;
    // The tool started by listen, kept so that tests can wait for it or terminate it.
    std::optional<compat::Process> m_listener;
};

TEST_F(CrossProcess, PostsFromAnotherProcessArriveInOrder) {
    const auto output = m_files / "listen.out";
    // The listener is asked for 300 messages within 30 s. Its output is the "listening" line
    // followed by one line per message, hence 301 lines and got[i + 1].
    const auto thread = listen("--count 300 --seconds 30", output);
    ASSERT_NE(thread, 0u);
    // wParam 0xFD00 + i and lParam -i make every message distinct, so any loss or reordering shows
    // as a mismatched line. The negative lParam also checks that its sign survives the trip.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(compat::PostThreadMessage(thread, compat::WM_USER, 0xFD00 + i, -i));
    ASSERT_TRUE(m_listener->wait(20s));
    const auto got = lines(output);
    ASSERT_EQ(got.size(), 301u);
    for (int i = 0; i < 300; ++i) {
        char expected[80];
        // For i = 2 the expected line is "message=0x400 wparam=0xfd02 lparam=-2", since WM_USER is
        // 0x400.
        std::snprintf(expected, sizeof expected, "message=0x400 wparam=0x%x lparam=%d", 0xFD00 + i, -i);
        ASSERT_EQ(got[i + 1], expected);
    }

    // And back: the tool posts to this thread.
    ASSERT_TRUE(compat::ensureMessageQueue());
    // Another process posts to this thread's id with wParam 32773 and lParam 0x12345678. The
    // option --message 0x111 selects WM_COMMAND, as the checks below confirm.
    ASSERT_EQ(run(std::string(THREADMSG_TOOL) + " post " + std::to_string(compat::currentThreadId()) +
                  " 32773 0x12345678 --message 0x111"),
              0);
    compat::Message message;
    ASSERT_TRUE(receive(message, 5s));
    EXPECT_EQ(message.message, compat::WM_COMMAND);
    EXPECT_EQ(message.wParam, 32773u);
    EXPECT_EQ(message.lParam, 0x12345678);
}

TEST_F(CrossProcess, EachMessageNamesTheProcessThatSentIt) {
    ASSERT_TRUE(compat::ensureMessageQueue());
    const auto self = compat::currentThreadId();
    // The other process's post finishes before the in-process post is made. Even so, posts from
    // different senders need not arrive in that order, so the loop keys senders by wParam.
    auto poster = shell("exec " + std::string(THREADMSG_TOOL) + " post " + std::to_string(self) + " 7");
    ASSERT_TRUE(poster && poster->wait(10s));
    // The second post comes from another thread of this process, so its sender must be this
    // process's pid, not that thread's id.
    std::thread([&] { compat::PostThreadMessage(self, compat::WM_USER, 8, 0); }).join();
    // Messages of different senders may come in either order.
    std::map<std::uintptr_t, std::uint32_t> senders;
    for (int i = 0; i < 2; ++i) {
        compat::Message message;
        ASSERT_TRUE(receive(message, 5s));
        senders[message.wParam] = message.senderProcess;
    }
    // Because of exec, the poster's pid is the tool's own, so it must match the sender credentials
    // the kernel reported.
    EXPECT_EQ(senders[7], static_cast<std::uint32_t>(poster->pid()));
    EXPECT_EQ(senders[8], static_cast<std::uint32_t>(getpid()));
}

TEST_F(CrossProcess, AWaitForAQueueEndsWhenItIsThereOrItsOwnerHasEnded) {
    const auto output = m_files / "listen.out";
    // Its queue comes 0.3 s after its start: the sleep is that lateness.
    auto late = shell("sleep 0.3; exec " + std::string(THREADMSG_TOOL) + " listen --seconds 30 > " + output.string());
    ASSERT_TRUE(late);
    // Through exec the tool takes over the shell's process, so its main thread id equals late's
    // pid. That id is known before the queue exists.
    const auto thread = static_cast<compat::ThreadId>(late->pid());
    const auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(compat::waitForThreadQueue(thread, *late, 10s));
    // 250 ms instead of 300 ms leaves room for timing slack while still showing that the wait did
    // not end before the queue came.
    EXPECT_GE(std::chrono::steady_clock::now() - began, 250ms);
    EXPECT_TRUE(compat::PostThreadMessage(thread, compat::WM_USER, 1, 0));

    // Killed, it leaves its queue's name; gone before it is reaped, the name
    // is freed.
    const auto name = compat::runtimeFolder() / std::to_string(thread);
    // Terminated, the tool leaves its socket name behind. waitForAny sees it end, but it is reaped
    // only at late->wait() below, so its id cannot be reused meanwhile. This is the precondition
    // that removeQueueOfDeadThread needs.
    ASSERT_TRUE(late->terminate());
    ASSERT_TRUE(compat::waitForAny({&*late}, 10s));
    EXPECT_TRUE(std::filesystem::exists(name));
    // The wait fails because the owner has ended, even though the queue's name still exists.
    EXPECT_FALSE(compat::waitForThreadQueue(thread, *late, 10s));
    compat::removeQueueOfDeadThread(thread);
    EXPECT_FALSE(std::filesystem::exists(name));
    // Reaping comes after the removal, so the id stays unused while the name is freed.
    late->wait();

    // A live queue keeps its name.
    ASSERT_TRUE(compat::ensureMessageQueue());
    // Called for a thread whose queue is live, the removal must leave that queue's name in place.
    compat::removeQueueOfDeadThread(compat::currentThreadId());
    EXPECT_TRUE(std::filesystem::exists(compat::runtimeFolder() / std::to_string(compat::currentThreadId())));
}

TEST_F(CrossProcess, PostsToDeadOrMissingThreadsFail) {
    const auto thread = listen("--seconds 30", m_files / "listen.out");
    ASSERT_NE(thread, 0u);
    EXPECT_TRUE(compat::PostThreadMessage(thread, compat::WM_USER, 1, 0));
    // Killed, it leaves its socket name behind; nobody listens on it.
    ASSERT_TRUE(m_listener->terminate());
    ASSERT_TRUE(m_listener->wait(10s));
    // errno is cleared so that the check below sees only the value set by this failed post.
    errno = 0;
    EXPECT_FALSE(compat::PostThreadMessage(thread, compat::WM_USER, 2, 0));
    // The socket name still exists, but nothing listens on it.
    EXPECT_EQ(errno, ECONNREFUSED);
    // No queue name exists for 4000000000. This post, and the one to the killed listener, must
    // each make the tool exit with a non-zero code.
    EXPECT_NE(run(std::string(THREADMSG_TOOL) + " post 4000000000 1"), 0);
    EXPECT_NE(run(std::string(THREADMSG_TOOL) + " post " + std::to_string(thread) + " 1"), 0);
}

// The queue name that a killed process leaves goes when any thread of the
// user makes its queue, once the thread it named is gone; a queue made then
// works.
TEST_F(CrossProcess, AQueueNameLeftByAKilledProcessGoesWhenAQueueIsMade) {
    const auto thread = listen("--seconds 30", m_files / "listen.out");
    ASSERT_NE(thread, 0u);
    const auto name = compat::runtimeFolder() / std::to_string(thread);
    ASSERT_TRUE(m_listener->terminate());
    ASSERT_TRUE(m_listener->wait(10s));
    ASSERT_TRUE(std::filesystem::exists(name));

    // queued hands out the new thread's id, or 0 on failure. posted holds back that thread's
    // receive until the main thread has checked the old name and posted, so the message is already
    // waiting.
    std::promise<compat::ThreadId> queued;
    std::promise<void> posted;
    compat::Message message;
    std::thread owner([&] {
        if (!compat::ensureMessageQueue()) {
            queued.set_value(0);
            return;
        }
        queued.set_value(compat::currentThreadId());
        posted.get_future().wait();
        receive(message, 5s);
    });
    const auto newThread = queued.get_future().get();
    // Making the new queue, with no post yet, must already have removed the killed listener's
    // name.
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_NE(newThread, 0u);
    EXPECT_TRUE(compat::PostThreadMessage(newThread, compat::WM_USER, 9, 0));
    posted.set_value();
    owner.join();
    EXPECT_EQ(message.message, compat::WM_USER);
    EXPECT_EQ(message.wParam, 9u);
}

// Another user's messages never arrive: the runtime folder keeps it out, and
// when it gets past the folder, the queue drops what it sent.
TEST_F(CrossProcess, MessagesFromAnotherUserAreDropped) {
    // setpriv switches to uid and gid 65534 and clears supplementary groups. Running "true" that
    // way first shows whether this works here, which needs root.
    const std::vector<std::string> asNobody{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    if (geteuid() != 0 || run("true", asNobody) != 0)
        GTEST_SKIP() << "cannot run a process as another user here (needs root and setpriv)";
    ASSERT_TRUE(compat::ensureMessageQueue());
    // Another user never takes this user's $XDG_RUNTIME_DIR for its own: its
    // state folder leads it here instead, as far as the folder lets it.
    const auto otherState = m_runtime / "other-state";
    // The other user's XDG_STATE_HOME leads to an ovix/runtime symlink pointing at this user's
    // runtime folder, so that user's tool looks for the queue socket there.
    std::filesystem::create_directories(otherState / "ovix");
    std::filesystem::create_directory_symlink(compat::runtimeFolder(), otherState / "ovix" / "runtime");
    const std::string post = "XDG_STATE_HOME=" + otherState.string() + " " + std::string(THREADMSG_TOOL) + " post " +
                             std::to_string(compat::currentThreadId());

    // Exit code 1: the folder's permissions stop the other user's post of message 1.
    EXPECT_EQ(run(post + " 1", asNobody), 1);

    auto pastTheFolder = asNobody;
    // With dac_override the process passes the folder's permissions, so the tool's post of message
    // 2 succeeds. The queue itself must then drop it because of the sender's credentials.
    pastTheFolder.insert(pastTheFolder.end(), {"--inh-caps=+dac_override", "--ambient-caps=+dac_override"});
    EXPECT_EQ(run(post + " 2", pastTheFolder), 0);
    // Only message 3, from this user, may arrive. The empty PeekMessage afterwards shows that
    // message 2 did not land in the queue.
    EXPECT_EQ(run(post + " 3"), 0);

    compat::Message message;
    ASSERT_TRUE(receive(message, 5s));
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_FALSE(compat::PeekMessage(message, true));
}

TEST_F(CrossProcess, ATimerFiresAboutOnceASecond) {
    const auto output = m_files / "listen.out";
    // Listening for three seconds: the span measured.
    listen("--timer 1000 --seconds 3", output);
    ASSERT_TRUE(m_listener && m_listener->wait(20s));
    std::vector<long> ticks;
    for (const auto& line : lines(output)) {
        long at;
        if (std::sscanf(line.c_str(), "timer at=%ld", &at) == 1)
            ticks.push_back(at);
    }
    ASSERT_GE(ticks.size(), 2u);
    ASSERT_LE(ticks.size(), 3u);
    // previous starts at 0, so the first tick is measured from the origin of the tool's at=
    // values. For example, ticks at 1010 and 2030 give gaps of 1010 and 1020, both within 1000 ±
    // 300.
    long previous = 0;
    for (long at : ticks) {
        EXPECT_NEAR(at - previous, 1000, 300);
        previous = at;
    }
}

TEST_F(CrossProcess, TheNamedMutexIsFreeAgainWhenItsHolderIsKilled) {
    int ready[2];
    // Through the pipe the child sends one byte, 'y' or 'n', saying whether it took the mutex. The
    // parent blocks on that byte, so no check runs before the child holds the mutex.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        compat::NamedMutex mutex("DastelIconSI");
        const char state = mutex.state() == compat::NamedMutex::State::Owned ? 'y' : 'n';
        [[maybe_unused]] auto written = write(ready[1], &state, 1);
        // pause keeps the child, and so the lock, alive until SIGKILL. The mutex's destructor
        // never runs, so only the kernel freeing the flock can make the mutex free.
        pause();
        _exit(0);
    }
    close(ready[1]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    EXPECT_EQ(state, 'y');
    EXPECT_TRUE(compat::NamedMutex::isHeld("DastelIconSI"));
    {
        // While the child holds the mutex, a second holder in this process gets HeldElsewhere
        // after its brief retries.
        compat::NamedMutex second("DastelIconSI");
        EXPECT_EQ(second.state(), compat::NamedMutex::State::HeldElsewhere);
    }
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    // Once the killed child has been reaped, its flock is gone, and isHeld's shared lock succeeds.
    EXPECT_FALSE(compat::NamedMutex::isHeld("DastelIconSI"));
    compat::NamedMutex next("DastelIconSI");
    EXPECT_EQ(next.state(), compat::NamedMutex::State::Owned);
    EXPECT_TRUE(compat::NamedMutex::isHeld("DastelIconSI"));
    // release frees the mutex while the object still exists, so isHeld is false at once.
    next.release();
    EXPECT_FALSE(compat::NamedMutex::isHeld("DastelIconSI"));
}

// A child forked without exec while a lock of the layer is held shares the
// locked file: the holder's letting go frees the lock at once all the same,
// though a child keeps its copy, and a child's letting go of its copy of the
// holder frees nothing.
TEST_F(CrossProcess, ALockIsFreeOnceItsHolderLetsGoThoughAForkedChildLives) {
    // The registry root is set to the scratch folder, so the RegistryLock case's file is
    // m_files/registry/forked.lock. The root is reset at the end.
    compat::setRegistryRoot(m_files / "registry");
    const struct {
        const char* holder;
        std::function<std::shared_ptr<void>()> take;  // empty when it cannot be taken
        std::filesystem::path file;
    } cases[] = {
        {"named mutex",
         [] {
             auto mutex = std::make_shared<compat::NamedMutex>("forked");
             return mutex->state() == compat::NamedMutex::State::Owned ? mutex : nullptr;
         },
         compat::runtimeFolder() / "mutex-forked"},
        {"registry lock",
         [] {
             auto lock = std::make_shared<compat::RegistryLock>("forked");
             return lock->held() ? lock : nullptr;
         },
         m_files / "registry" / "forked.lock"},
        {"exclusive append file",
         [&] {
             auto file = compat::ExclusiveAppendFile::open(m_files / "forked.log");
             return file ? std::make_shared<compat::ExclusiveAppendFile>(std::move(*file)) : nullptr;
         },
         m_files / "forked.log"},
    };
    // Whether a holder of its own could take the file's lock now, without waiting.
    const auto isFree = [](const std::filesystem::path& file) {
        // A fresh open makes a separate open file description, so its exclusive flock fails while
        // any description holding the lock lives. The fd closes on return and drops any lock it
        // took.
        const ovix::UniqueFd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
        return fd && flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
    };
    for (const auto& c : cases) {
        auto holder = c.take();
        ASSERT_TRUE(holder) << c.holder;
        // keeping is a forked child that keeps its copy of the holder. lettingGo drops its own
        // copy and returns 1 if that alone freed the lock.
        ovix::testing::ForkedChild keeping;
        ovix::testing::ForkedChild lettingGo([&] {
            holder.reset();
            return isFree(c.file) ? 1 : 0;
        });
        // A result of 0 means the child still found the file locked after dropping its copy.
        EXPECT_EQ(lettingGo.startResult(), 0) << c.holder << ": the child's letting go freed the parent's lock";
        EXPECT_FALSE(isFree(c.file)) << c.holder;
        // The parent's reset must free the lock at once, even though keeping still holds a forked
        // copy.
        holder.reset();
        EXPECT_TRUE(isFree(c.file)) << c.holder << ": the forked child kept the lock";
    }
    compat::setRegistryRoot({});
}

TEST_F(CrossProcess, NoDescriptorOfTheLayerLeaksIntoAStartedProcess) {
    // The allowed descriptors are recorded before the layer opens anything. The queue socket,
    // mutex file and log opened after this must therefore not show up in a started process.
    const auto allowed = ovix::testing::inheritableDescriptors();
    ASSERT_TRUE(compat::ensureMessageQueue());
    compat::NamedMutex mutex("leak-check");
    ASSERT_EQ(mutex.state(), compat::NamedMutex::State::Owned);
    auto log = compat::ExclusiveAppendFile::open(m_files / "leak.log");
    ASSERT_TRUE(log);
    ASSERT_TRUE(compat::PostThreadMessage(compat::currentThreadId(), compat::WM_USER, 1, 0));
    auto sleeper = shell("exec sleep 30");
    ASSERT_TRUE(sleeper);

    const auto listing = m_files / "fds";
    // /proc/self here is ls itself, so the listing shows the descriptors it inherited through sh
    // from this process.
    ASSERT_EQ(run("ls -l /proc/self/fd > " + listing.string()), 0);
    sleeper->terminate();
    int checked = 0;
    for (const auto& stray : ovix::testing::strayDescriptors(ovix::testing::readFile(listing), allowed, checked))
        ADD_FAILURE() << "inherited descriptor " << stray;
    // Requiring at least four checked entries keeps an empty or unreadable listing from passing.
    EXPECT_GE(checked, 4);
}

}  // namespace
