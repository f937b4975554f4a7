// The stand-in main application against a test that plays the launcher's
// main thread.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "compat/ipc/MessageQueue.h"
#include "compat/system/Process.h"
#include "launcher/ThreadMessageDecoder.h"
#include "launcher/protocol/ThreadProtocol.h"
#include "testing/RuntimeFolderTest.h"
#include "testing/ScratchFolder.h"

namespace ovix {

namespace {

using namespace std::chrono_literals;
using ovix::testing::eventually;
using ovix::testing::readFile;

class StandIn : public ::testing::Test {
protected:
    void SetUp() override {
        ovix::testing::useRuntimeFolder(m_scratch / "run");
        ASSERT_TRUE(compat::ensureMessageQueue());
    }

    compat::Process start(const std::string& switches, bool withParent = true) {
        auto environment = compat::currentEnvironment();
        environment.push_back("OVIX_STANDIN=record=" + record().string() + (switches.empty() ? "" : ",") + switches);
        if (withParent)
            environment.push_back("ParentThreadId=" + std::to_string(compat::currentThreadId()));
        auto process = compat::Process::start(compat::ProcessStart{
            .program = OVIX_STANDIN_EXE, .arguments = {"-c", "http://config"}, .environment = environment});
        EXPECT_TRUE(process);
        return std::move(*process);
    }

    // Decodes what arrives within `limit` as the launcher's main thread does;
    // gives the status reports.
    std::vector<std::uintptr_t> receive(std::chrono::milliseconds limit, std::size_t reports = 1) {
        std::vector<std::uintptr_t> statuses;
        // A timer of `limit` milliseconds bounds the loop. The loop also ends once `reports`
        // statuses have arrived or GetMessage returns 0 or less.
        const unsigned timer = compat::SetTimer(0, 0, static_cast<unsigned>(limit.count()));
        compat::Message message;
        while (statuses.size() < reports && compat::GetMessage(message) > 0) {
            if (message.message == compat::WM_TIMER && message.wParam == timer)
                break;
            const Relay relay = decodeMainThreadMessage(message, m_ids, [](std::uint32_t) { return true; });
            if (relay.to == Relay::To::MainWindow)
                statuses.push_back(relay.wParam);
        }
        // The timer is killed however the loop ended.
        compat::KillTimer(0, timer);
        return statuses;
    }

    std::filesystem::path record() const { return m_scratch / "record"; }

    ovix::testing::ScratchFolder m_scratch;
    AppIds m_ids;
};

TEST_F(StandIn, ReportsItsIdsAndStatusAndObeysTheLauncher) {
    auto app = start("status=2");
    EXPECT_EQ(receive(10s), std::vector<std::uintptr_t>{202});
    EXPECT_EQ(m_ids.processId, static_cast<std::uint32_t>(app.pid()));
    EXPECT_EQ(m_ids.threadId, static_cast<std::uint32_t>(app.pid()));
    for (auto code : {PLATFORM_TMSG_RESUME, PLATFORM_TMSG_PAUSE, PLATFORM_TMSG_QUIT})
        ASSERT_TRUE(compat::PostThreadMessage(m_ids.threadId, compat::WM_USER, code, 0));
    ASSERT_TRUE(app.wait(10s));
    EXPECT_EQ(app.exitCode(), 0);
    // The whole record is compared, so the messages must be logged in the order they were posted.
    // The folder is the test's current folder.
    EXPECT_EQ(readFile(record()), "args -c http://config\nstarted pid=" + std::to_string(app.pid()) +
                                      " parent=- thread=" + std::to_string(compat::currentThreadId()) +
                                      " folder=" + std::filesystem::current_path().string() +
                                      "\nreported\nresume\npause\nquit\nexit 0\n");
}

TEST_F(StandIn, MisbehavesOnRequest) {
    // Told to quit, it goes on to the next message.
    auto stubborn = start("ignore-quit");
    // Waiting for the report first ensures m_ids holds the thread id before anything is posted.
    ASSERT_EQ(receive(10s).size(), 1u);
    ASSERT_TRUE(compat::PostThreadMessage(m_ids.threadId, compat::WM_USER, PLATFORM_TMSG_QUIT, 0));
    ASSERT_TRUE(compat::PostThreadMessage(m_ids.threadId, compat::WM_USER, PLATFORM_TMSG_PAUSE, 0));
    // The pause logged after the quit shows the quit was ignored, and the process is still
    // running.
    EXPECT_TRUE(eventually([&] { return readFile(record()).ends_with("quit\npause\n"); }));
    EXPECT_FALSE(stubborn.wait(0ms));
    stubborn.terminate();
    ASSERT_TRUE(stubborn.wait(10s));

    // What a stand-in posts is queued here before it ends.
    compat::Message message;
    auto silent = start("never-report,exit-after=100");
    ASSERT_TRUE(silent.wait(10s));
    // exit-after ends it with code 3, and the empty queue shows that nothing was posted to this
    // thread.
    EXPECT_EQ(silent.exitCode(), 3);
    EXPECT_FALSE(compat::PeekMessage(message, false));

    auto early = start("exit-after=0");
    ASSERT_TRUE(early.wait(10s));
    EXPECT_EQ(early.exitCode(), 3);
    EXPECT_FALSE(compat::PeekMessage(message, false));
}

TEST_F(StandIn, WithoutAParentItsReportsFail) {
    auto orphan = start("exit-after=100", false);
    ASSERT_TRUE(orphan.wait(10s));
    EXPECT_NE(readFile(record()).find("report failed\n"), std::string::npos);
}

// Reads the resident size in kilobytes from the VmRSS line. Returns -1 when the file or the line
// is missing, which the comparison below treats as not grown.
long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

TEST_F(StandIn, GrowsItsMemoryAtEveryTick) {
    auto app = start("grow=16000000");
    ASSERT_EQ(receive(10s).size(), 1u);
    const long before = residentKilobytes(app.pid());
    // Requires more than 30000 kilobytes of growth within five seconds over the size measured just
    // after the report.
    EXPECT_TRUE(eventually([&] { return residentKilobytes(app.pid()) > before + 30000; }, 5s));
    app.terminate();
    app.wait(10s);
}

}  // namespace

}  // namespace ovix
