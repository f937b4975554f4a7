// The launcher as a process on a private session bus, with a panel's watcher,
// a notification server and a panel of the test's: its item and menu, what a
// click on them does, its balloons and messages as notices, a panel that
// comes later or again, and calls that no panel would make; and on a bus
// that never answers.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compat/desktop/Menu.h"
#include "compat/desktopbus/IconImage.h"
#include "compat/ipc/MessageQueue.h"
#include "launcher/LauncherIcons.h"
#include "launcher/LauncherResources.h"
#include "launcher/TrayCommands.h"
#include "launcher/protocol/ThreadProtocol.h"
#include "testing/desktopbus/PrivateSessionBus.h"
#include "testing/desktopbus/SilentBusDaemon.h"
#include "testing/desktopbus/TestNotificationServer.h"
#include "testing/desktopbus/TestPanel.h"
#include "testing/desktopbus/TestStatusNotifierWatcher.h"
#include "testing/launcher/LauncherSandbox.h"

namespace ovix {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ovix::testing::eventually;
using ovix::testing::Notification;
using ovix::testing::PrivateSessionBus;
using ovix::testing::readFile;
using ovix::testing::TestNotificationServer;
using ovix::testing::TestPanel;
using ovix::testing::TestStatusNotifierWatcher;

// The error name that the launcher returns for malformed calls and for unknown ids.
constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
// Logged once when no watcher owns its name; the icon registers when a watcher later appears.
constexpr const char* kNoWatcherLine =
    "desktop: no StatusNotifierWatcher on the session bus (org.freedesktop.DBus.Error.ServiceUnknown): the icon "
    "shows once a panel starts one";
// Logged once at start. Later notices that find no server leave no further line.
constexpr const char* kNoNoticesLine =
    "desktop: no notification service on the session bus (org.freedesktop.DBus.Error.ServiceUnknown): balloons and "
    "messages are not shown";

// A notice as one line: sender, icon, summary, body and time-out.
std::string describe(const Notification& notice) {
    // The fields are joined by '|', with the time-out last. The start balloon ends in "|15000" and
    // the About notice in "|-1".
    return notice.app + "|" + notice.icon + "|" + notice.summary + "|" + notice.body + "|" +
           std::to_string(notice.timeoutMs);
}

class DesktopBus : public ovix::testing::LauncherSandbox {
protected:
    // The sandbox comes first, then a private bus in its own folder. Its address is exported
    // before any launcher starts, so the launcher connects there.
    void SetUp() override {
        LauncherSandbox::SetUp();
        fs::create_directories(m_scratch / "bus");
        m_bus = std::make_unique<PrivateSessionBus>(m_scratch / "bus");
        // An empty address means that the bus did not come up; its log is printed with the
        // failure.
        ASSERT_FALSE(address().empty()) << readFile(m_scratch / "bus" / "bus.log");
        setenv("DBUS_SESSION_BUS_ADDRESS", address().c_str(), 1);
        // The panel connects without owning the watcher name, so a test can start a watcher when
        // it wants to.
        m_panel = std::make_unique<TestPanel>(address());
        ASSERT_TRUE(m_panel->connected());
    }

    const std::string& address() const { return m_bus->address(); }

    std::unique_ptr<TestStatusNotifierWatcher> startWatcher() {
        auto watcher = std::make_unique<TestStatusNotifierWatcher>(address());
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(watcher->owned());
        return watcher;
    }

    // The service that `watcher` was given as its `count`th registration;
    // empty when it was not given one.
    static std::string registeredItem(const TestStatusNotifierWatcher& watcher, std::size_t count = 1) {
        // waitForCount waits until that many registrations have arrived; a count of 2 gives the
        // second one.
        return watcher.registered().waitForCount(count) ? watcher.registered().entries().at(count - 1) : "";
    }

    static std::string itemOf(const compat::Process& launcher, unsigned shown = 1) {
        // Built from the launcher's pid and its shown count: pid 4242 with shown 1 gives
        // "org.kde.StatusNotifierItem-4242-1".
        return "org.kde.StatusNotifierItem-" + std::to_string(launcher.pid()) + "-" + std::to_string(shown);
    }

    // The item shows the pictures of icon resource `icon` in every size.
    void expectIcon(const std::string& item, unsigned icon) {
        // There is one pixmap per image, in the same order, with equal width, height and the bytes
        // that pixmapBytes makes of that image.
        const auto pixmaps = m_panel->iconPixmap(item);
        const auto images = launcherIconImages(icon);
        ASSERT_EQ(pixmaps.size(), images.size());
        for (std::size_t i = 0; i < images.size(); ++i) {
            EXPECT_EQ(pixmaps[i].width, images[i].width);
            EXPECT_EQ(pixmaps[i].height, images[i].height);
            EXPECT_EQ(pixmaps[i].bytes, compat::pixmapBytes(images[i])) << "size " << images[i].width;
        }
    }

    std::string click(const std::string& item, std::uintptr_t command) {
        // The Event call with signature isvu: the entry id, "clicked", an empty string as the
        // variant and a time of 0. An empty answer means no error.
        return m_panel->callMenu(item, "Event", "isvu", static_cast<std::int32_t>(command), "clicked", "s", "", 0u);
    }

    // The user picks Exit from the item's menu; the launcher's exit code.
    int exitFromMenu(const std::string& item, compat::Process& launcher) {
        EXPECT_EQ(click(item, IDM_EXIT), "");
        // The click is answered before the launcher ends; finish then waits up to 10s for its exit
        // code.
        return finish(launcher, 10s);
    }

    std::unique_ptr<PrivateSessionBus> m_bus;
    std::unique_ptr<TestPanel> m_panel;
};

TEST_F(DesktopBus, ShowsItsItemMenuAndStartBalloonAndAnswersTheUsersClicks) {
    auto watcher = startWatcher();
    TestNotificationServer notices(address(), /*readsMarkup=*/true);
    ASSERT_TRUE(notices.owned());
    // Given a start URL, so the starting balloon is shown.
    auto launcher = start("http://localhost:10101/start");

    const std::string item = registeredItem(*watcher);
    // The launcher's item must be the watcher's first registration.
    ASSERT_EQ(item, itemOf(launcher));
    EXPECT_EQ(m_panel->text(item, "Title"), "MorvaneLaunch");
    EXPECT_EQ(m_panel->text(item, "Id"), "MorvaneLaunch");
    EXPECT_EQ(m_panel->text(item, "Category"), "ApplicationStatus");
    EXPECT_EQ(m_panel->text(item, "Status"), "Active");
    EXPECT_EQ(m_panel->toolTipTitle(item), "Morvane is starting");
    // No status has been reported yet, so the starting icon is shown.
    expectIcon(item, IDI_STARTING);

    std::vector<std::string> entries;
    for (const auto& entry : m_panel->menu(item))
        entries.push_back(entry.type == "separator" ? "-" : entry.label);
    EXPECT_EQ(entries, (std::vector<std::string>{"Open Morvane", "Help", "-", "About...", "Exit"}));

    ASSERT_TRUE(notices.notified().waitForCount(1));
    EXPECT_EQ(describe(notices.notified().entries()[0]),
              "MorvaneLaunch|dialog-information|Morvane is starting|Please wait...|15000");

    // A click on the item is the icon's double click.
    EXPECT_EQ(m_panel->callItem(item, "Activate", "ii", 10, 20), "");
    // Activate acts like a double click and opens the base page.
    EXPECT_TRUE(eventually([&] { return readFile(opened()) == "http://localhost:10101/\n"; }));
    // A panel that shows no menu itself asks the window for it at a point.
    EXPECT_EQ(m_panel->callItem(item, "ContextMenu", "ii", 640, 480), "");
    // The journal records the popup with its point, flags, entries and choice. Exactly one line
    // means one menu was shown at the panel's point and nothing was picked.
    EXPECT_TRUE(eventually([&] {
        return count(lines(journal()),
                     "menu-track x=640 y=480 flags=40 items=\"Open Morvane|Help|-|About...|Exit\" picked=none") == 1;
    }));

    // On this desktop the About box comes out as a second notice, with no icon and a time-out of
    // -1.
    EXPECT_EQ(click(item, IDM_ABOUT), "");
    ASSERT_TRUE(notices.notified().waitForCount(2));
    EXPECT_EQ(describe(notices.notified().entries()[1]),
              "MorvaneLaunch||Morvane, your personal content space. (C) Dastel.|0.8.4.trunk.r4395|-1");

    EXPECT_EQ(exitFromMenu(item, launcher), 0);
    // The test's application records its exit code as its last line.
    EXPECT_EQ(lines(record()).back(), "exit 0");
    // The start balloon went with the icon.
    ASSERT_TRUE(notices.closed().waitForCount(1));
    // The notice that was closed is the start balloon, matched by its id.
    EXPECT_EQ(notices.closed().entries()[0], notices.notified().entries()[0].id);
    // The log holds no bus trouble, only the line about there being no process to kill.
    EXPECT_EQ(readFile(log()), "no process to kill\n");
}

TEST_F(DesktopBus, StatusReportsChangeIconAndTipRaiseTheirSignalsAndReplaceTheBalloon) {
    auto watcher = startWatcher();
    // This server does not read markup, so the texts arrive unescaped.
    TestNotificationServer notices(address(), /*readsMarkup=*/false);
    auto launcher = start("http://localhost:10101/start");
    const std::string item = registeredItem(*watcher);
    ASSERT_EQ(item, itemOf(launcher));
    ASSERT_TRUE(notices.notified().waitForCount(1));

    const struct {
        unsigned status;
        unsigned icon;
        const char* tip;
    } reports[] = {
        {kStatusOnline, IDI_ONLINE, "Morvane is online"},
        {kStatusNewMessages, IDI_NEW_MESSAGES, "You have new messages"},
        {kStatusOffline, IDI_STARTING, "Morvane is currently offline and shared interests may not be updated"},
    };
    std::size_t reported = 0;
    for (const auto& report : reports) {
        SCOPED_TRACE(report.tip);
        ++reported;
        // The launcher's pid is its thread id here. Each status arrives as WM_USER at
        // PLATFORM_STATUS_BASE plus the status, as a report from the application would.
        ASSERT_TRUE(compat::PostThreadMessage(static_cast<compat::ThreadId>(launcher.pid()), compat::WM_USER,
                                              PLATFORM_STATUS_BASE + report.status, 0));
        // The signal counts add up across reports, so the nth report must have raised the nth
        // NewToolTip and the nth NewIcon.
        ASSERT_TRUE(m_panel->waitForItemSignal("NewToolTip", reported));
        ASSERT_TRUE(m_panel->waitForItemSignal("NewIcon", reported));
        EXPECT_EQ(m_panel->toolTipTitle(item), report.tip);
        expectIcon(item, report.icon);
    }

    // The first report's balloon took the start balloon's place; the next
    // one, without a balloon, closed it.
    ASSERT_TRUE(notices.closed().waitForCount(1));
    const auto shown = notices.notified().entries();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].summary, "Morvane is up");
    EXPECT_TRUE(shown[1].body.starts_with("Morvane is opening in your default browser.  Right-click")) << shown[1].body;
    // `replaces` names the start balloon's id, so the server swaps the notices rather than
    // stacking a second one.
    EXPECT_EQ(shown[1].replaces, shown[0].id);
    EXPECT_EQ(notices.closed().entries()[0], shown[0].id);
    // The first report also opened the start URL.
    EXPECT_TRUE(eventually([&] { return readFile(opened()) == "http://localhost:10101/start\n"; }));
    EXPECT_EQ(exitFromMenu(item, launcher), 0);
}

TEST_F(DesktopBus, APanelThatComesLaterOrAgainGetsTheItemAndWhatIsMissingIsLoggedOnce) {
    // The test's application is given status=0; its record then shows a single "reported" line.
    standIn("status=0");
    auto launcher = start("http://localhost:10101/start");
    // Neither a panel nor a notification server: the launcher runs on.
    ASSERT_TRUE(eventually([&] { return count(lines(record()), "reported") == 1; }));
    ASSERT_TRUE(eventually([&] { return count(lines(log()), kNoWatcherLine) == 1; }));
    ASSERT_TRUE(eventually([&] { return count(lines(log()), kNoNoticesLine) == 1; }));

    auto watcher = startWatcher();
    // A watcher that comes later still gets the item, without the launcher restarting.
    EXPECT_EQ(registeredItem(*watcher), itemOf(launcher));
    // The panel restarts.
    watcher.reset();
    watcher = startWatcher();
    const std::string item = registeredItem(*watcher);
    ASSERT_EQ(item, itemOf(launcher));
    // After the restart, the same item name is registered again and still has the tip of the last
    // report.
    EXPECT_EQ(m_panel->toolTipTitle(item), "Morvane is online");

    // Another notice meets no server either, and is not logged again.
    EXPECT_EQ(click(item, IDM_ABOUT), "");
    EXPECT_EQ(exitFromMenu(item, launcher), 0);
    const auto logged = lines(log());
    // Only the two start-up lines are logged; the About notice added none.
    EXPECT_EQ(logged.size(), 2u) << readFile(log());
    EXPECT_EQ(count(logged, kNoWatcherLine), 1u);
    EXPECT_EQ(count(logged, kNoNoticesLine), 1u);
}

TEST_F(DesktopBus, ABrowserThatCannotStartIsANoticeEscapedForAServerThatReadsMarkup) {
    // An opener that always exits with status 3, so that OpenUrl fails and shows its message box.
    std::ofstream(m_scratch / "bin" / "xdg-open") << "#!/bin/sh\nexit 3\n";
    TestNotificationServer notices(address(), /*readsMarkup=*/true);
    standIn("status=0");
    // The '&', '<' and '>' in the URL test how the message text is escaped.
    auto launcher = start("http://localhost:10101/start?a=1&b=<2>");
    // Picks the message box's notice by its summary and skips the other notices.
    const auto fromBox = [](const std::vector<Notification>& shown) {
        return std::count_if(shown.begin(), shown.end(), [](const auto& n) { return n.summary == "Morvane"; }) > 0;
    };
    ASSERT_TRUE(notices.notified().waitFor(fromBox));
    for (const auto& notice : notices.notified().entries()) {
        if (notice.summary != "Morvane")
            continue;
        // For a server that reads markup, '&', '<' and '>' come as entities and the rest is
        // OpenUrl's text, with a time-out of 0.
        EXPECT_EQ(describe(notice),
                  "MorvaneLaunch||Morvane|Morvane could not launch your default browser.\n\nPlease open your "
                  "browser manually and navigate to http://localhost:10101/start?a=1&amp;b=&lt;2&gt;\n\n"
                  "(Error: 31)|0");
    }
    // Exit is posted straight to the launcher's thread rather than clicked.
    ASSERT_TRUE(compat::PostThreadMessage(static_cast<compat::ThreadId>(launcher.pid()), compat::WM_COMMAND, IDM_EXIT,
                                          0));
    EXPECT_EQ(finish(launcher, 10s), 0);
}

TEST_F(DesktopBus, CallsThatNoPanelWouldMakeAreRefusedAndChangeNothing) {
    auto watcher = startWatcher();
    auto launcher = start();
    const std::string item = registeredItem(*watcher);
    ASSERT_EQ(item, itemOf(launcher));
    const auto menu = [&](const char* member, const char* types, auto... arguments) {
        return m_panel->callMenu(item, member, types, arguments...);
    };
    // Each malformed or unknown call is paired with the error name it must get back.
    const struct {
        const char* what;
        std::function<std::string()> call;
        const char* error;
    } calls[] = {
        {"a click on no item", [&] { return click(item, 99); }, kInvalidArgs},
        {"a click without its data", [&] { return menu("Event", "isu", std::int32_t{32773}, "clicked", 0u); },
         kInvalidArgs},
        {"clicks on no item",
         [&] { return menu("EventGroup", "a(isvu)", 1u, std::int32_t{4242}, "clicked", "s", "", 0u); },
         kInvalidArgs},
        {"the layout under no item", [&] { return menu("GetLayout", "iias", std::int32_t{4242}, -1, 0u); },
         kInvalidArgs},
        {"a property of no item", [&] { return menu("GetProperty", "is", std::int32_t{7}, "label"); }, kInvalidArgs},
        {"a property that no item has",
         [&] { return menu("GetProperty", "is", std::int32_t{32773}, "shortcut"); }, kInvalidArgs},
        {"no item to show", [&] { return menu("AboutToShow", "i", std::int32_t{-5}); }, kInvalidArgs},
        {"an activation at a text", [&] { return m_panel->callItem(item, "Activate", "s", "x"); }, kInvalidArgs},
        {"a context menu without its point", [&] { return m_panel->callItem(item, "ContextMenu", ""); },
         kInvalidArgs},
        {"a method the item lacks", [&] { return m_panel->callItem(item, "Quit", ""); },
         "org.freedesktop.DBus.Error.UnknownMethod"},
    };
    // Every call must be refused with its error name. The checks below show that none of them
    // changed the menu, ended the launcher or opened a page.
    for (const auto& c : calls)
        EXPECT_EQ(c.call(), c.error) << c.what;

    // A click on the separator is answered and runs nothing.
    EXPECT_EQ(click(item, m_panel->menu(item).at(2).id), "");
    EXPECT_EQ(m_panel->menu(item).size(), 5u);
    // A zero wait that is not met means the launcher still runs.
    EXPECT_FALSE(launcher.wait(0ms));
    EXPECT_FALSE(fs::exists(opened()));
    EXPECT_EQ(exitFromMenu(item, launcher), 0);
}

TEST_F(DesktopBus, OnlyTheBusItselfTellsThatAWatcherCame) {
    auto watcher = startWatcher();
    auto launcher = start();
    const std::string item = registeredItem(*watcher);
    ASSERT_EQ(item, itemOf(launcher));
    // Any client may send the bus's signal to the launcher alone.
    for (int forged = 0; forged < 100; ++forged)
        ASSERT_TRUE(m_panel->sendSignal(item, "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                                        "sss", "org.kde.StatusNotifierWatcher", "", ":1.4242"));
    // Answered once the launcher has taken in every signal sent before; the
    // watcher, once it has taken in what the launcher sent it meanwhile.
    EXPECT_EQ(m_panel->text(item, "Id"), "MorvaneLaunch");
    EXPECT_EQ(m_panel->callObject("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                  "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierHost", "s", "panel"),
              "");
    // There is still one registration, so none of the forged signals counted.
    EXPECT_EQ(watcher->registered().entries().size(), 1u);

    // The bus's own word still counts: a panel that restarts gets the item.
    watcher.reset();
    watcher = startWatcher();
    // A real change of owner, reported by the bus, registers the same item again.
    EXPECT_EQ(registeredItem(*watcher), item);
    EXPECT_EQ(exitFromMenu(item, launcher), 0);
}

using SilentBus = ovix::testing::LauncherSandbox;

TEST_F(SilentBus, QuitEndsTheLauncherWhateverTheBusDoesAndTheLogSaysItDidNotAnswer) {
    fs::create_directories(m_scratch / "bus");
    const ovix::testing::SilentBusDaemon daemon(m_scratch / "bus");
    ASSERT_FALSE(daemon.address().empty());
    setenv("DBUS_SESSION_BUS_ADDRESS", daemon.address().c_str(), 1);
    standIn("status=0");
    auto launcher = start();
    // The ready value shows that a status report came through while the bus was silent.
    ASSERT_TRUE(eventually([&] { return value(kReadyValue).has_value(); }));
    // The /quit run returns 0 and ends the running launcher.
    EXPECT_EQ(run("/quit"), 0);
    EXPECT_EQ(finish(launcher, 10s), 0);
    EXPECT_EQ(lines(record()).back(), "exit 0");
    // The log's only line says that the bus did not answer.
    EXPECT_EQ(readFile(log()),
              "desktop: the session bus did not answer: the icon, its menu and the messages are off the desktop\n");
}

}  // namespace

}  // namespace ovix
