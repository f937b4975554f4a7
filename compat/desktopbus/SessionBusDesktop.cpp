/*
 * Shows one tray icon, its menu, its balloon and message boxes on the desktop through a SessionBus
 * opened on first use. Each public call filters what should show and posts a task. The tasks run
 * in post order on the bus thread against OnBus, which that thread creates as its first task and
 * destroys in the ended handler. User actions on the bus come back as window messages posted to
 * the icon's window or to the menu's owner. Failures reach the settings' report callback at most
 * once for each kind.
 */
#include "compat/desktopbus/SessionBusDesktop.h"

#include <cerrno>
#include <climits>
#include <map>

#include "compat/desktopbus/DbusMenu.h"
#include "compat/desktopbus/DesktopNotifications.h"
#include "compat/desktopbus/StatusNotifierItem.h"
#include "compat/ipc/MessageWindow.h"
#include "compat/system/SystemError.h"

namespace compat {

namespace {

// The balloon of the icon shown: a new one replaces it.
constexpr unsigned kBalloonKey = 1;
// Only the low two bits of the balloon flags choose its icon; the masked value is compared with
// NIIF_INFO.
constexpr unsigned kBalloonIconMask = 0x03;

// A screen point as a message's long parameter: x in the low word, y in the
// high word.
std::intptr_t pointParameter(int x, int y) {
    // Each coordinate is cut to 16 bits, so a negative one keeps its two's complement low word: x
    // = -1, y = 2 gives 0x0002FFFF.
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
                                      static_cast<std::uint16_t>(x));
}

}  // namespace

// What lives on the bus thread: the item, its menu, the notices, and the
// icon they show.
struct SessionBusDesktop::OnBus {
    // Members are built in declaration order, so icon and menuOwner exist before item and menu,
    // whose handlers read them when the host calls the item or a menu item is picked.
    OnBus(sd_bus* bus, SessionBusDesktop& desktop)
        : owner(desktop),
          item(bus, desktop.m_settings.appName, DbusMenu::kPath,
               StatusNotifierItem::Handlers{
                   .activate =
                       [this](int, int) {
                           // Only an icon that set NIF_MESSAGE gets its callback message, with its
                           // id as wParam and the double click as lParam; the click position is
                           // dropped.
                           if (icon.flags & NIF_MESSAGE)
                               PostMessage(icon.window, icon.callbackMessage, icon.id, WM_LBUTTONDBLCLK);
                       },
                   .contextMenu =
                       [this](int x, int y) {
                           // The window also goes in wParam, and the point is packed into lParam
                           // by pointParameter.
                           PostMessage(icon.window, WM_CONTEXTMENU, icon.window, pointParameter(x, y));
                       },
                   .noWatcher =
                       [&desktop](const std::string& reason) {
                           // Every failed registration calls this, but the key lets only the first
                           // one reach the report.
                           desktop.reportOnce("watcher", "no StatusNotifierWatcher on the session bus (" + reason +
                                                             "): the icon shows once a panel starts one");
                       }}),
          menu(bus, [this](unsigned command) { PostMessage(menuOwner, WM_COMMAND, command, 0); }),
          notifications(bus, desktop.m_settings.appName, [&desktop](const std::string& reason) {
              desktop.reportOnce("notifications", "no notification service on the session bus (" + reason +
                                                      "): balloons and messages are not shown");
          }) {}

    // icon is stored first, even for NIM_DELETE, so property reads and later balloons use the
    // latest data. Deleting hides the item, detaches the menu from any window and closes a balloon
    // still open.
    void showIcon(std::uint32_t action, const NotifyIconData& shown, unsigned changed) {
        icon = shown;
        if (action == NIM_DELETE) {
            item.hide();
            menuOwner = 0;
            menu.show(0);
            notifications.close(kBalloonKey);
            return;
        }
        StatusNotifierItem::Look look{images(), icon.tip};
        // NIM_ADD exports the item; other actions update its look only when NIF_ICON or NIF_TIP is
        // in changed.
        if (action == NIM_ADD)
            item.show(std::move(look));
        else if (changed & (NIF_ICON | NIF_TIP))
            item.change(std::move(look));
        if (changed & NIF_INFO)
            showBalloon();
    }

    void showBalloon() {
        // An empty text closes the balloon instead of showing an empty one.
        if (icon.info.empty()) {
            notifications.close(kBalloonKey);
            return;
        }
        const bool information = (icon.infoFlags & kBalloonIconMask) == NIIF_INFO;
        // A timeout of 0 becomes -1, not the 0 that showMessageBox uses for a notice that stays.
        // Larger values are capped: 5000 stays 5000, and 3000000000 becomes 2147483647.
        const int timeoutMs = icon.timeoutMs == 0 ? -1 : static_cast<int>(std::min<unsigned>(icon.timeoutMs, INT_MAX));
        notifications.show(kBalloonKey, {icon.infoTitle, icon.info, information ? "dialog-information" : "", timeoutMs});
    }

    // The icon's pictures, drawn once for each resource.
    const std::vector<IconImage>& images() {
        // The shared empty list serves an icon without NIF_ICON, or a desktop with no icons
        // callback. A reference to it, like one to a map entry, stays valid after the call.
        static const std::vector<IconImage> none;
        if (!(icon.flags & NIF_ICON) || !owner.m_settings.icons)
            return none;
        // Pictures are kept per resource id for the whole life of OnBus, so switching back to an
        // earlier icon draws nothing.
        auto found = drawn.find(icon.icon);
        if (found == drawn.end())
            found = drawn.emplace(icon.icon, owner.m_settings.icons(icon.icon)).first;
        return found->second;
    }

    SessionBusDesktop& owner;
    std::map<unsigned, std::vector<IconImage>> drawn;
    NotifyIconData icon;          // as it was shown last
    WindowHandle menuOwner = 0;   // where menu picks go
    StatusNotifierItem item;
    DbusMenu menu;
    DesktopNotifications notifications;
};

SessionBusDesktop::SessionBusDesktop(Settings settings) : m_settings(std::move(settings)) {
    attachDesktopPresenter(this);
}

SessionBusDesktop::~SessionBusDesktop() {
    // Detaching first stops new calls from the presenter. Resetting the bus then runs what was
    // posted and the ended handler, which destroys OnBus on the bus thread.
    attachDesktopPresenter(nullptr);
    m_bus.reset();
}

void SessionBusDesktop::post(std::function<void(OnBus&)> task) {
    // The bus is opened only once. If that fails, m_bus stays null and every later task is dropped
    // without another report.
    if (!m_tried) {
        m_tried = true;
        // settled lets ending wait for notifications still in flight; without OnBus there is
        // nothing to wait for.
        m_bus = SessionBus::open(m_settings.address,
                                 {.settled = [this] { return !m_onBus || m_onBus->notifications.settled(); },
                                  .failed =
                                      [this](const std::string& failure) {
                                          reportOnce("bus", "the session bus " + failure +
                                                                ": the icon, its menu and the messages are off the "
                                                                "desktop");
                                      },
                                  .ended = [this] { m_onBus.reset(); }});
        if (!m_bus) {
            reportOnce("bus", "no session bus (" + systemErrorText(errno) +
                                  "): the icon, its menu and the messages stay off the desktop");
            return;
        }
        // Posted before any task, and tasks run in post order, so OnBus exists when the first task
        // runs unless the connection has already ended.
        m_bus->post([this](sd_bus* bus) { m_onBus = std::make_unique<OnBus>(bus, *this); });
    }
    if (m_bus) {
        m_bus->post([this, task = std::move(task)](sd_bus*) {
            // ended may already have reset m_onBus, so tasks that run after it are skipped.
            if (m_onBus)
                task(*m_onBus);
        });
    }
}

void SessionBusDesktop::reportOnce(const std::string& what, const std::string& sentence) {
    // Reports come from the bus thread and from the caller's thread, so the set is locked. A kind
    // is marked even when no report callback is set.
    std::lock_guard lock(m_reportLock);
    if (m_reported.insert(what).second && m_settings.report)
        m_settings.report(sentence);
}

void SessionBusDesktop::showNotifyIcon(std::uint32_t action, const NotifyIconData& icon, unsigned changed) {
    // The first icon added is the one shown; the others stay in the model.
    const auto key = std::make_pair(icon.window, icon.id);
    // A repeated NIM_ADD for the shown key passes through. Deleting the shown icon frees the slot,
    // so the next NIM_ADD claims it.
    if (action == NIM_ADD && !m_shownIcon)
        m_shownIcon = key;
    else if (m_shownIcon != key)
        return;
    if (action == NIM_DELETE)
        m_shownIcon.reset();
    post([action, icon, changed](OnBus& onBus) { onBus.showIcon(action, icon, changed); });
}

void SessionBusDesktop::showNotifyIconMenu(WindowHandle window, unsigned id, MenuHandle menu) {
    // Menus for an icon that is not shown are ignored.
    if (m_shownIcon != std::make_pair(window, id))
        return;
    post([window, menu](OnBus& onBus) {
        // Picks from this menu go to window as WM_COMMAND.
        onBus.menuOwner = window;
        onBus.menu.show(menu);
    });
}

void SessionBusDesktop::showMessageBox(std::string_view caption, std::string_view text) {
    // It stays until the user closes it, as a box would.
    post([notice = DesktopNotifications::Notice{std::string(caption), std::string(text), "", 0}](OnBus& onBus) {
        onBus.notifications.show(DesktopNotifications::kNoKey, notice);
    });
}

void SessionBusDesktop::showDialog(const std::vector<std::string>& texts) {
    if (texts.empty())
        return;
    // The first text is the title and the rest form the body, one per line: {"T","a","b"} gives
    // title T and body a, newline, b.
    DesktopNotifications::Notice notice{texts.front(), "", "", -1};
    for (std::size_t i = 1; i < texts.size(); ++i)
        notice.body += (i > 1 ? "\n" : "") + texts[i];
    post([notice](OnBus& onBus) { onBus.notifications.show(DesktopNotifications::kNoKey, notice); });
}

}  // namespace compat
