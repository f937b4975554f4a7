// The headless desktop's notification icons and menus, and the journal that
// shows them to other processes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "compat/desktop/DesktopJournal.h"
#include "compat/desktop/Menu.h"
#include "compat/desktop/MessageBox.h"
#include "compat/desktop/NotifyIcon.h"
#include "compat/desktop/SimulatedInput.h"
#include "compat/ipc/MessageWindow.h"
#include "testing/ScratchFolder.h"

namespace {

using ovix::testing::readFile;

// Each test gets its own scratch folder as the runtime directory and journal location. A message
// window records every message it receives in m_seen.
class DesktopModel : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_RUNTIME_DIR", m_scratch.path().c_str(), 1);
        // Overwrites the path left by the previous test, so each test's journal file starts
        // absent.
        setenv("OVIX_DESKTOP_JOURNAL", (m_scratch / "journal").c_str(), 1);
        // Clears lines kept in memory from earlier tests, so back() and size checks see only this
        // test's events.
        compat::clearDesktopEvents();
        m_window = compat::CreateMessageWindow(
            [this](compat::WindowHandle, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
                // Keeps the message, wParam and lParam, so tests can check what arrived.
                m_seen.push_back({0, message, wParam, lParam});
                return std::intptr_t{0};
            });
        // A failed assert in SetUp makes gtest skip the test body.
        ASSERT_NE(m_window, 0u);
    }
    void TearDown() override { compat::DestroyWindow(m_window); }

    // Dispatches until the queue is empty, so posted messages reach the handler before the checks.
    void pump() {
        compat::Message message;
        while (compat::PeekMessage(message, true))
            compat::DispatchMessage(message);
    }

    ovix::testing::ScratchFolder m_scratch;
    compat::WindowHandle m_window = 0;
    std::vector<compat::Message> m_seen;
};

TEST_F(DesktopModel, AnIconTakesOnlyTheFieldsAChangeFlagsAndKeepsTheirSizes) {
    compat::NotifyIconData data;
    data.window = m_window;
    data.id = 7;
    data.flags = compat::NIF_MESSAGE | compat::NIF_ICON | compat::NIF_TIP;
    data.callbackMessage = compat::WM_USER + 2;
    data.icon = 121;
    // A 200-character tip is cut to 127 when the icon is added.
    data.tip = std::string(200, 't');
    ASSERT_TRUE(compat::Shell_NotifyIcon(compat::NIM_ADD, data));
    // A second add for the same window and id is refused.
    EXPECT_FALSE(compat::Shell_NotifyIcon(compat::NIM_ADD, data));
    EXPECT_EQ(compat::notifyIcon(m_window, 7)->tip.size(), 127u);

    compat::NotifyIconData change;
    change.window = m_window;
    change.id = 7;
    // Only the balloon fields are flagged, so the icon and tip set when the icon was added stay.
    change.flags = compat::NIF_INFO;
    change.info = "line one\nsaid \"hi\"";
    // 100 characters, cut to 63.
    change.infoTitle = std::string(100, 'b');
    ASSERT_TRUE(compat::Shell_NotifyIcon(compat::NIM_MODIFY, change));
    const auto icon = compat::notifyIcon(m_window, 7);
    EXPECT_EQ(icon->icon, 121u);
    EXPECT_EQ(icon->tip, std::string(127, 't'));
    EXPECT_EQ(icon->infoTitle.size(), 63u);
    // The balloon text in the journal line is quoted: the newline becomes \n and each quote
    // becomes \".
    EXPECT_EQ(compat::desktopEvents().back(), "notify-icon modify id=7 balloon-title=\"" + std::string(63, 'b') +
                                                  "\" balloon=\"line one\\nsaid \\\"hi\\\"\"");

    // The user's clicks come back as the callback message.
    ASSERT_TRUE(compat::clickNotifyIcon(m_window, 7, compat::WM_RBUTTONUP));
    // The click is posted to the window, not sent, so it arrives only after pump.
    pump();
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].message, compat::WM_USER + 2);
    // wParam carries the icon id and lParam the mouse message.
    EXPECT_EQ(m_seen[0].wParam, 7u);
    EXPECT_EQ(m_seen[0].lParam, static_cast<std::intptr_t>(compat::WM_RBUTTONUP));

    ASSERT_TRUE(compat::Shell_NotifyIcon(compat::NIM_DELETE, change));
    EXPECT_FALSE(compat::notifyIcon(m_window, 7));
    // Once the icon is deleted, both modify and click fail.
    EXPECT_FALSE(compat::Shell_NotifyIcon(compat::NIM_MODIFY, change));
    EXPECT_FALSE(compat::clickNotifyIcon(m_window, 7, compat::WM_LBUTTONDBLCLK));

    // The journal file holds the same lines, whole.
    const auto events = compat::desktopEvents();
    // With fewer events than the memory limit, the file must equal exactly the kept lines, one per
    // line.
    std::string expected;
    for (const auto& line : events)
        expected += line + '\n';
    EXPECT_EQ(readFile(m_scratch / "journal"), expected);
}

TEST_F(DesktopModel, AShownMenuDeliversThePickedCommandOnly) {
    const auto bar = compat::CreateMenu();
    const auto popup = compat::CreatePopupMenu();
    ASSERT_TRUE(compat::AppendMenu(popup, compat::MF_STRING, 10, "Ten"));
    // The separator takes position 1, so Eleven is item 2.
    ASSERT_TRUE(compat::AppendMenu(popup, compat::MF_SEPARATOR, 0, ""));
    ASSERT_TRUE(compat::AppendMenu(popup, compat::MF_STRING, 11, "Eleven"));
    ASSERT_TRUE(compat::AppendMenu(bar, compat::MF_POPUP, popup, "Popup"));
    // 12345 is not a menu handle, so it cannot be attached as a popup.
    EXPECT_FALSE(compat::AppendMenu(bar, compat::MF_POPUP, 12345, "not a menu"));
    EXPECT_EQ(compat::GetSubMenu(bar, 0), popup);
    // The bar has no item at position 1.
    EXPECT_EQ(compat::GetSubMenu(bar, 1), 0u);
    // true means by position: item 2 is Eleven.
    EXPECT_TRUE(compat::SetMenuDefaultItem(popup, 2, true));
    EXPECT_TRUE(compat::menuItems(popup)[2].isDefault);
    // Position 9 does not exist.
    EXPECT_FALSE(compat::SetMenuDefaultItem(popup, 9, true));

    // Returns the item's previous state. Item 11 is found through the bar, inside its popup.
    EXPECT_EQ(compat::CheckMenuItem(bar, 11, compat::MF_CHECKED), static_cast<int>(compat::MF_UNCHECKED));
    EXPECT_EQ(compat::CheckMenuItem(bar, 11, compat::MF_UNCHECKED), static_cast<int>(compat::MF_CHECKED));
    // A missing item gives -1, and the journal records it as missing.
    EXPECT_EQ(compat::CheckMenuItem(popup, 99, compat::MF_CHECKED), -1);
    EXPECT_EQ(compat::desktopEvents().back(), "menu-check item=99 checked missing");

    // Unarmed, and armed with an id the menu lacks: dismissed.
    EXPECT_TRUE(compat::TrackPopupMenu(popup, 0, 1, 2, m_window));
    // 99 is not in the menu, so the next tracking is dismissed.
    compat::chooseMenuItem(99);
    EXPECT_TRUE(compat::TrackPopupMenu(popup, 0, 1, 2, m_window));
    compat::chooseMenuItem(11);
    // Delivers 11 as a WM_COMMAND, posted to the window.
    EXPECT_TRUE(compat::TrackPopupMenu(popup, 0, 1, 2, m_window));
    // The pick is used up.
    EXPECT_TRUE(compat::TrackPopupMenu(popup, 0, 1, 2, m_window));
    pump();
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].message, compat::WM_COMMAND);
    EXPECT_EQ(m_seen[0].wParam, 11u);
    // Items are joined by | with the separator as -, and the last tracking picked nothing.
    EXPECT_EQ(compat::desktopEvents().back(), "menu-track x=1 y=2 flags=0 items=\"Ten|-|Eleven\" picked=none");

    // Destroying the bar destroys its popup as well. Afterwards the popup has no items, cannot be
    // tracked and cannot be destroyed again.
    EXPECT_TRUE(compat::DestroyMenu(bar));
    EXPECT_TRUE(compat::menuItems(popup).empty());
    EXPECT_FALSE(compat::TrackPopupMenu(popup, 0, 1, 2, m_window));
    EXPECT_FALSE(compat::DestroyMenu(popup));
}

TEST_F(DesktopModel, MemoryKeepsTheLatestEventsAndTheFileKeepsThemAll) {
    // Five more boxes than memory keeps.
    const std::size_t shown = compat::kKeptDesktopEvents + 5;
    for (std::size_t box = 0; box < shown; ++box)
        compat::MessageBox(0, std::to_string(box), "", compat::MB_OK);
    const auto kept = compat::desktopEvents();
    ASSERT_EQ(kept.size(), compat::kKeptDesktopEvents);
    // Boxes 0 to 4 were pushed out, so the oldest kept line is box 5.
    EXPECT_EQ(kept.front(), "message-box caption=\"\" text=\"5\" type=0");
    EXPECT_EQ(kept.back(), "message-box caption=\"\" text=\"" + std::to_string(shown - 1) + "\" type=0");
    const auto journal = readFile(m_scratch / "journal");
    // The file keeps all 1005 lines.
    EXPECT_EQ(static_cast<std::size_t>(std::count(journal.begin(), journal.end(), '\n')), shown);
}

}  // namespace
