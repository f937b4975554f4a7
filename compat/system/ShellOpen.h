#pragma once
// Opens a document or URL with the user's preferred application, through the
// desktop's opener "xdg-open" (looked up in PATH).

#include <chrono>
#include <string_view>

#include "compat/system/Waitable.h"

namespace compat {

// Result codes in the shell's convention: above 32 on success.
inline constexpr int kShellOpened = 42;
inline constexpr int kShellOpenerMissing = 2;  // the opener could not be started
inline constexpr int kShellNoHandler = 31;     // the opener ran but opened nothing

// How long the opener's answer is awaited unless the caller says otherwise.
inline constexpr std::chrono::milliseconds kShellAnswerWait{10000};

// Waits for the opener's answer until it ends, `answerWait` has passed, or
// `stop` (when given) is set; an opener still running then is taken as
// showing the target, as a browser's first instance stays in the foreground.
int shellOpen(std::string_view target, std::chrono::milliseconds answerWait = kShellAnswerWait,
              const Waitable* stop = nullptr);

}  // namespace compat
