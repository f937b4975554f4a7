#include "launcher/LauncherPeriods.h"

#include "base/PeriodSettings.h"

namespace ovix {

// Reads each period from its named setting, and passes periodSetting the value of a
// default-constructed LauncherPeriods as that name's standard.
LauncherPeriods readLauncherPeriods() {
    const LauncherPeriods standard;
    return {.quitGrace = periodSetting("quit-grace", standard.quitGrace),
            .watchdog = periodSetting("watchdog", standard.watchdog),
            .quitRetry = periodSetting("quit-retry", standard.quitRetry),
            .openerAnswer = periodSetting("opener-answer", standard.openerAnswer)};
}

}  // namespace ovix
