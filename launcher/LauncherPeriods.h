#pragma once
// The launcher's waits, read once at start: the standard periods, or those
// that a test sets in OVIX_PERIODS (base/PeriodSettings.h) as "quit-grace",
// "watchdog", "quit-retry" and "opener-answer".

#include <chrono>

#include "compat/system/ShellOpen.h"

namespace ovix {

struct LauncherPeriods {
    // How long the application has to end after it was told to quit.
    std::chrono::milliseconds quitGrace{5000};
    // How often the watchdog looks at the application's memory.
    std::chrono::milliseconds watchdog{10000};
    // How long "/quit" waits after each Exit command it posts.
    std::chrono::milliseconds quitRetry{500};
    // How long the answer of the opener of a page is awaited.
    std::chrono::milliseconds openerAnswer{compat::kShellAnswerWait};
};

LauncherPeriods readLauncherPeriods();

}  // namespace ovix
