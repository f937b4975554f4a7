/*
 * Builds the tray launcher's parts in the order that start-up calls them. setUpInstance makes the
 * application record, the watchdog, the opener and the window. startMonitor starts the monitor
 * thread, which can start the runner thread, and waitForThreads joins both. The monitor and the
 * runner share the launcher state, the application record and m_monitorEnded, which the monitor
 * sets on its way out.
 */
#include "launcher/TrayLauncherParts.h"

#include <future>
#include <system_error>

#include "base/SignalFreeThread.h"
#include "launcher/AppRunner.h"
#include "launcher/MonitorThread.h"
#include "launcher/OpenUrl.h"
#include "launcher/TrayCommands.h"

namespace ovix {

TrayLauncherParts::TrayLauncherParts(compat::AppLocalServerFactory createServer, Watchdog::MemorySource memory)
    : m_createServer(std::move(createServer)), m_memory(std::move(memory)) {}

TrayLauncherParts::~TrayLauncherParts() {
    waitForThreads();
}

bool TrayLauncherParts::setUpInstance(LauncherState& state) {
    // COM mode when the application's local server can be created.
    state.comMode = m_createServer() != nullptr;
    m_application = std::make_unique<ApplicationProcess>(state.app);
    m_watchdog = std::make_unique<Watchdog>(state.app, *m_application, m_memory);
    m_opener = std::make_unique<UrlOpener>(state.periods.openerAnswer);
    m_window = TrayWindow::create(state, *m_application, m_createServer,
                                  [opener = m_opener.get()](const std::string& url) { opener->open(url); });
    return m_window != nullptr;
}

bool TrayLauncherParts::addTrayIcon(LauncherState&) {
    return m_window->addIcon();
}

bool TrayLauncherParts::startMonitor(LauncherState& state) {
    // The monitor reports through this promise whether it got a message queue. startMonitor blocks
    // on it, so state.monitorThreadId is set before start-up goes on.
    std::promise<bool> ready;
    auto started = ready.get_future();
    try {
        // A request to end runs Exit on the main thread; the launcher's other
        // threads block every signal, so that none of them takes it.
        m_signals.emplace(
            [&state](int) { compat::PostThreadMessage(state.mainThreadId, compat::WM_COMMAND, IDM_EXIT, 0); });
        // `ready` is a local of this call; it stays alive because started.get() below waits for
        // set_value.
        m_monitor = signalFreeThread([this, &state, &ready] {
            const bool hasQueue = compat::ensureMessageQueue();
            state.monitorThreadId = compat::currentThreadId();
            ready.set_value(hasQueue);
            if (hasQueue) {
                const MonitorContext context{state, *m_application, *m_watchdog, m_createServer,
                                             [this, &state] { return startRunner(state); }};
                MonitorThreadProc(context);
            }
            // Set on every path out, including when no queue could be made.
            m_monitorEnded.set();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return started.get();
}

bool TrayLauncherParts::startRunner(LauncherState& state) {
    try {
        // Runs only on the monitor thread, since startRunner is reached only through the monitor's
        // context. `monitor` therefore captures the monitor's thread id for the runner.
        m_runner = signalFreeThread([this, &state, monitor = compat::currentThreadId()] {
            AppRunnerThreadProc(RunnerContext{state, *m_application, monitor, m_monitorEnded});
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void TrayLauncherParts::waitForThreads() {
    if (m_monitor.joinable())
        m_monitor.join();
    // Started by the monitor, which has ended: nothing starts it any more.
    if (m_runner.joinable())
        m_runner.join();
    // On the main thread, which made it.
    m_signals.reset();
}

void TrayLauncherParts::removeTrayIcon() {
    if (m_window)
        m_window->removeIcon();
}

void TrayLauncherParts::destroyMenus() {
    if (m_window)
        m_window->destroyMenus();
}

int TrayLauncherParts::openUrl(const std::string& url) {
    return OpenUrl(url);
}

bool TrayLauncherParts::isApplicationProcess(std::uint32_t sender) {
    // False before setUpInstance, while there is no application record yet.
    return m_application && m_application->isSender(sender);
}

}  // namespace ovix
